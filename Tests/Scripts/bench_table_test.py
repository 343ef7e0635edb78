"""The table of scripts/bench over written results: medians, units, verdicts and its exit status."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "bench")


def run(name, real_times, unit="ms", **extra):
    return [dict({"name": name, "run_name": name, "run_type": "iteration", "repetition_index": index,
                  "real_time": time, "cpu_time": time, "time_unit": unit}, **extra)
            for index, time in enumerate(real_times)]


class BenchTable(unittest.TestCase):
    def table(self, goals, runs):
        with tempfile.TemporaryDirectory() as folder:
            goals_path = os.path.join(folder, "Goals.tsv")
            with open(goals_path, "w", encoding="utf-8") as handle:
                handle.write("# a comment\n" + "".join("\t".join(goal) + "\n" for goal in goals))
            result_path = os.path.join(folder, "Some.json")
            with open(result_path, "w", encoding="utf-8") as handle:
                json.dump({"benchmarks": runs}, handle)
            done = subprocess.run([sys.executable, SCRIPT, "--table", goals_path, result_path],
                                  capture_output=True, text=True)
        rows = {}
        for line in done.stdout.splitlines()[1:]:
            cells = line.split()
            rows.setdefault(cells[0], []).append(line)
        return done.returncode, rows

    def test_verdicts_and_exit_status(self):
        cases = [
            # name, goals, runs, exit status, word expected in the benchmark's row
            ("the median of three is met though one run is slow",
             [("BM_A", "real_time", "5", "ms")], run("BM_A", [4.0, 9.0, 4.5]), 0, "met"),
            ("the median over the goal is missed",
             [("BM_A", "real_time", "5", "ms")], run("BM_A", [4.0, 6.0, 5.5]), 1, "MISSED"),
            ("microseconds are converted to the goal's milliseconds",
             [("BM_A", "real_time", "1", "ms")], run("BM_A", [900, 1200, 950], unit="us"), 0, "met"),
            ("seconds of a goal against a run in milliseconds",
             [("BM_A/*", "real_time", "2", "s")], run("BM_A/iterations:3", [2500, 2600, 2400]), 1, "MISSED"),
            ("a counter is compared as it is",
             [("BM_A", "ratio", "1.5", "x")], run("BM_A", [1, 1, 1], ratio=1.7), 1, "MISSED"),
            ("a rate is a floor",
             [("BM_A", "bytes_per_second", "300", "MB/s")], run("BM_A", [1, 1, 1], bytes_per_second=4e8), 0, "met"),
            ("a rate under its floor is missed",
             [("BM_A", "bytes_per_second", "300", "MB/s")], run("BM_A", [1, 1, 1], bytes_per_second=2e8), 1, "MISSED"),
            ("a failed benchmark is an error",
             [("BM_A", "real_time", "5", "ms")],
             run("BM_A", [1, 1]) + [dict(run("BM_A", [1])[0], error_occurred=True, error_message="nothing listed")],
             1, "ERROR"),
            ("a goal over a measure the benchmark lacks is an error",
             [("BM_A", "ratio", "1.5", "x")], run("BM_A", [1, 1, 1]), 1, "ERROR"),
        ]
        for name, goals, runs, status, word in cases:
            with self.subTest(name):
                code, rows = self.table(goals, runs)
                self.assertEqual(code, status)
                benchmark = runs[0]["run_name"]
                self.assertIn(benchmark, rows)
                self.assertIn(word, rows[benchmark][0])

    def test_a_goal_matching_no_benchmark_is_an_error(self):
        code, rows = self.table([("BM_A", "real_time", "5", "ms"), ("BM_Gone*", "real_time", "5", "ms")],
                                run("BM_A", [1, 1, 1]))
        self.assertEqual(code, 1)
        self.assertIn("met", rows["BM_A"][0])
        self.assertIn("matches no benchmark", rows["BM_Gone*"][0])

    def test_a_benchmark_without_a_goal_is_listed_and_fails_nothing(self):
        code, rows = self.table([("BM_A", "real_time", "5", "ms")], run("BM_A", [1, 1, 1]) + run("BM_B", [7, 8, 9]))
        self.assertEqual(code, 0)
        self.assertIn("8.00 ms", rows["BM_B"][0])

    def test_a_goal_that_is_no_number_is_an_error(self):
        code, _ = self.table([("BM_A", "real_time", "fast", "ms")], run("BM_A", [1, 1, 1]))
        self.assertEqual(code, 1)


if __name__ == "__main__":
    unittest.main()
