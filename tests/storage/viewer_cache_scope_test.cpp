/*
 * Checks how an organization and a user become a directory name for the viewer cache, and how that
 * name is joined to a root. The first step hashes the two identities into 24 hex digits; the
 * second accepts nothing but such digits, so a scope cannot lead out of the root. Refusals are
 * compared by exception type and exact text.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "storage/ViewerStorageScope.h"

namespace velk {
namespace {

TEST(ViewerStorageScopeTest, IsTheHeadOfTheIdentityDigest) {
    struct Case {
        QString organization;
        QString user;
        const char* scope;  // first 24 hex digits of sha256sum of "organization|user"
    };
    // Case and surrounding blanks change the digest, so identities that differ only in these get
    // separate caches.
    const Case cases[] = {
        {"org", "user", "2b86562aeeaf176b048d3a40"},
        {" org", "user", "666514f17b4ec23fa53aadfe"},  // ids are joined untrimmed
        {"Org", "user", "faaa3b6301b257222230ebce"},
        {"org", "user ", "2b1c2767f71125e09bd69d38"},
        {QString::fromUtf8("caf\xc3\xa9"), "u", "af2e814dfba533bb5a60aab1"},  // UTF-8 bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MakeViewerStorageScope(c.organization, c.user).toStdString(), c.scope)
            << c.organization.toStdString() << "|" << c.user.toStdString();
    }
}

TEST(ViewerStorageScopeTest, RefusesMissingIdentity) {
    // Blanks alone count as missing, even though blanks around a real id are kept when hashing.
    const std::pair<QString, QString> cases[] = {
        {"", "user"}, {"org", ""}, {"  ", "user"}, {"org", "\t\n"}};
    for (const auto& [organization, user] : cases) {
        try {
            MakeViewerStorageScope(organization, user);
            // Reached only if nothing was thrown. It does not end the test, so the remaining cases
            // still run.
            ADD_FAILURE() << "accepted " << organization.toStdString();
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Viewer storage requires organization and user identity");
        }
    }
}

TEST(ResolveScopedCacheRootTest, AcceptsOnlyTwentyFourHexDigits) {
    const std::filesystem::path root = "/cache";
    EXPECT_EQ(ResolveScopedCacheRoot(root, "2b86562aeeaf176b048d3a40"),
              "/cache/2b86562aeeaf176b048d3a40");
    // Upper-case digits pass and are kept as given, which on a case-sensitive file system names a
    // different directory.
    EXPECT_EQ(ResolveScopedCacheRoot(root, "2B86562AEEAF176B048D3A40"),
              "/cache/2B86562AEEAF176B048D3A40");
    // The first two are one digit short and one too long. Those ending in "g" and "/0" have the
    // right length, so only the check of each character stops them.
    const QString refused[] = {"2b86562aeeaf176b048d3a4",  "2b86562aeeaf176b048d3a400",
                               "2b86562aeeaf176b048d3a4g", "",
                               "2b86562aeeaf176b048d3a/0", "../86562aeeaf176b048d3a40"};
    for (const QString& scope : refused) {
        try {
            ResolveScopedCacheRoot(root, scope);
            ADD_FAILURE() << "accepted " << scope.toStdString();
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Invalid viewer storage scope");
        }
    }
}

// With both arguments bad, the scope error wins; the empty root is reported only once the scope is
// valid.
TEST(ResolveScopedCacheRootTest, ChecksTheScopeBeforeTheRoot) {
    try {
        ResolveScopedCacheRoot({}, "bad");
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Invalid viewer storage scope");
    }
    try {
        ResolveScopedCacheRoot({}, "2b86562aeeaf176b048d3a40");
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Viewer cache root is empty");
    }
}

}  // namespace
}  // namespace velk
