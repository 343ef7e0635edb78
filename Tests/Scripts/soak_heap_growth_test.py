"""scripts/soak-heap-growth over heaptrack_print's leak listings: sums by our nearest caller."""
import os
import subprocess
import sys
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "soak-heap-growth")

HEADER = "reading file \"later.zst\" - please wait, this might take some time...\nfinished reading file, now analyzing data:\n\nMEMORY LEAKS\n"
FOOTER = "\ntotal runtime: 476.0s.\ncalls to allocation functions: 10 (1/s)\n"


def backtrace(amount, frames, calls=3):
    """One merged backtrace of a listing: its amount, then its frames, each with its library."""
    lines = [f"{amount} leaked over {calls} calls from:"]
    for frame in frames:
        lines.append(f"    {frame}")
        lines.append("      in /usr/lib/libexample.so")
    return "\n".join(lines) + "\n"


def allocation(amount, function, *backtraces):
    """A top-level allocation function with its backtraces."""
    return f"{amount} leaked over 9 calls from\n{function}\n  in /usr/lib/libQt6Gui.so.6\n" + "".join(backtraces)


CAPTURE = ["QImage::QImage(QSize const&, QImage::Format)",
           "quaymark::WindowCaptureProvider::makeImage(QImage const&)",
           "quaymark::WindowCaptureProvider::captureNow(unsigned int) const",
           "std::_Function_handler<>::_M_invoke(std::_Any_data const&)",
           "quaymark::WorkerPool::work()"]
LOG = ["QString::append(QString const&)",
       "std::_Function_handler<>::_M_invoke(std::_Any_data const&)",
       "quaymark::DiagnosticLogStore::entryLine(quaymark::DiagnosticEntry const&)",
       "quaymark::DiagnosticLogStore::append(QString const&)"]
HASH = ["QHash<>::iterator QHash<>::emplace<>(quaymark::Key&&)",
        "quaymark::IconCache::insert(QString const&)",
        "quaymark::IconCache::pixmap(QString const&)"]
QT_ONLY = ["QFontEngine::glyphCache(void const*) const", "QPainter::drawText(QPointF const&, QString const&)"]


class SoakHeapGrowth(unittest.TestCase):
    def run_on(self, listing, top=None):
        arguments = [sys.executable, SCRIPT] + ([str(top)] if top else [])
        done = subprocess.run(arguments, input=listing, capture_output=True, text=True)
        return done.returncode, done.stdout.splitlines()

    def grown(self, lines):
        """(kB, site) of each growing site, as printed."""
        rows = []
        for line in lines[1:]:
            cells = line.split(maxsplit=2)
            if len(cells) == 3 and cells[1] == "kB":
                rows.append((float(cells[0]), cells[2]))
        return rows

    def test_sums_by_our_nearest_caller(self):
        cases = [
            # name, listing, expected (kB, site) rows in order
            ("units are read and one site's backtraces are summed",
             allocation("2.50M", "QImageData::create(QSize const&, QImage::Format)",
                        backtrace("1.50M", CAPTURE), backtrace("1.00M", CAPTURE)),
             [(2500, "quaymark::WindowCaptureProvider::makeImage() <- quaymark::WindowCaptureProvider::captureNow()")]),
            ("one site's backtraces under two allocation functions are summed, the largest first",
             allocation("1.2M", "QArrayData::allocate(QArrayData**, long long)",
                        backtrace("195.5K", LOG), backtrace("-800K", CAPTURE))
             + allocation("1M", "QImageData::create(QSize const&, QImage::Format)", backtrace("1M", CAPTURE)),
             [(196, "quaymark::DiagnosticLogStore::entryLine() <- quaymark::DiagnosticLogStore::append()"),
              (200, "quaymark::WindowCaptureProvider::makeImage() <- quaymark::WindowCaptureProvider::captureNow()")]),
            ("a container of our types is not our code; plumbing frames are skipped",
             allocation("64K", "QArrayData::allocate(QArrayData**, long long)", backtrace("64K", HASH)),
             [(64, "quaymark::IconCache::insert() <- quaymark::IconCache::pixmap()")]),
            ("a backtrace without our frames is charged to its allocation function",
             allocation("512B", "QFontEngine::glyphCache(void const*) const", backtrace("512B", QT_ONLY)),
             [(0.5, "(no frame of ours) QFontEngine::glyphCache()")]),
        ]
        for name, listing, expected in cases:
            with self.subTest(name):
                status, lines = self.run_on(HEADER + listing + FOOTER)
                self.assertEqual(status, 0, lines)
                rows = self.grown(lines)
                # Sorted by growth, so compare as a set of sites with their amounts.
                self.assertEqual(sorted(site for _, site in rows), sorted(site for _, site in expected), lines)
                for amount, site in expected:
                    printed = dict((s, a) for a, s in rows)[site]
                    self.assertAlmostEqual(printed, amount, delta=1, msg=lines)
                amounts = [amount for amount, _ in rows]
                self.assertEqual(amounts, sorted(amounts, reverse=True), "the largest growth comes first")

    def test_the_net_counts_every_backtrace_and_the_shrunk_ones_are_summed(self):
        listing = allocation("1M", "QImageData::create(QSize const&, QImage::Format)",
                             backtrace("1.5M", CAPTURE), backtrace("-700K", LOG), backtrace("-100K", HASH))
        status, lines = self.run_on(HEADER + listing + FOOTER)
        self.assertEqual(status, 0)
        self.assertIn("net +700 kB", lines[0])
        self.assertIn("(and 2 sites held less, -800 kB in all)", lines[-1])

    def test_the_top_limits_the_rows(self):
        listing = allocation("3M", "QImageData::create(QSize const&, QImage::Format)",
                             backtrace("1M", CAPTURE), backtrace("1M", LOG), backtrace("1M", HASH))
        _, lines = self.run_on(HEADER + listing + FOOTER, top=2)
        self.assertEqual(len(self.grown(lines)), 2, lines)

    def test_a_listing_without_backtraces_says_so_and_fails(self):
        for name, listing in [("nothing at all", ""),
                              ("no leak section", "PEAK MEMORY CONSUMERS\n1M peak memory consumed over 3 calls from\n"),
                              ("an empty leak section", HEADER + FOOTER)]:
            with self.subTest(name):
                status, lines = self.run_on(listing)
                self.assertNotEqual(status, 0)
                self.assertIn("no backtraces", " ".join(lines))


if __name__ == "__main__":
    unittest.main()
