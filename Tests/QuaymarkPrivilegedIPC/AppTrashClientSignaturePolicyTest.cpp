#include "AppTrashClientSignaturePolicy.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quaymark;

namespace {

AppTrashHelperCertificate certificate(const std::string& text) {
  return AppTrashHelperCertificate(text.begin(), text.end());
}

struct SignatureRow {
  std::string name;
  std::string clientIdentifier;
  std::vector<AppTrashHelperCertificate> client;
  std::string helperIdentifier;
  std::vector<AppTrashHelperCertificate> helper;
  bool allowed;
};

} // namespace

TEST(AppTrashClientSignaturePolicy, AllowsOnlyTheMainProgramSignedAsTheHelperIs) {
  const std::string app = "com.quaymark.Quaymark";
  const std::string helper = "com.quaymark.Quaymark.AppTrashHelper";
  const auto a = certificate("owner=0\nprefix=/usr/local");
  const auto b = certificate("owner=0\nprefix=/opt/quaymark");
  const auto aOneByteOff = certificate("owner=0\nprefix=/usr/locam");
  const std::vector<SignatureRow> rows = {
      {"same installation", app, {a}, helper, {a}, true},
      {"same chain of two", app, {a, b}, helper, {a, b}, true},
      {"both chains empty", app, {}, helper, {}, false},
      {"client chain empty", app, {}, helper, {a}, false},
      {"helper chain empty", app, {a}, helper, {}, false},
      {"one byte differs", app, {a}, helper, {aOneByteOff}, false},
      {"order differs", app, {a, b}, helper, {b, a}, false},
      {"client chain longer", app, {a, b}, helper, {a}, false},
      {"helper chain longer", app, {a}, helper, {a, b}, false},
      {"client identifier in capitals", "com.quaymark.quaymark", {a}, helper, {a}, false},
      {"helper identifier in capitals", app, {a}, "com.quaymark.Quaymark.apptrashhelper", {a}, false},
      {"client is the helper", helper, {a}, helper, {a}, false},
      {"helper is the app", app, {a}, app, {a}, false},
      {"empty identifier", "", {a}, helper, {a}, false},
  };
  for (const SignatureRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(AppTrashClientSignaturePolicy::isAllowed(row.clientIdentifier, row.client, row.helperIdentifier, row.helper),
              row.allowed);
  }
}
