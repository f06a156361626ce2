/*
 * Builds the complete test environment in the constructor and offers calls that act on it.
 * Dependencies fix the order: the accounts and Orthanc feed CommonConfig, the node's URL and
 * secret go into the cloud's configuration, and the uploads need a running Orthanc. Sign-in, node
 * sessions and fault changes go through PostJson, while uploads go straight to Orthanc, past both
 * gateways.
 */
#include "harness/IntegrationWorld.h"

#include <httplib.h>

#include <fstream>
#include <stdexcept>

#include "tools/gateway/PasswordHash.h"
#include "tools/gateway/SecureRandom.h"

namespace velk::test {

namespace {

using nlohmann::json;

constexpr const char* kCorpus = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";
// Low on purpose: the tests sign in often; the hashing code path is the same as in production.
constexpr int kTestIterations = 2000;

std::string ReadBinary(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("missing test file " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Throws when no answer came and on any status but 200, so callers use the returned JSON without
// checking the status. A body that is not JSON makes parse throw as well.
json PostJson(const std::string& baseUrl, const std::string& path, const json& body,
              const std::string& token = {}) {
    httplib::Client client(baseUrl);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    auto result = client.Post(path, headers, body.dump(), "application/json");
    if (!result || result->status != 200)
        throw std::runtime_error("POST " + path +
                                 " failed: " + (result ? result->body : std::string("no answer")));
    return json::parse(result->body);
}

}  // namespace

IntegrationWorld::IntegrationWorld(WorldOptions options) {
    // The order matters: Radiologist(), Admin() and the two accessors after them pick accounts by
    // index, 0 to 3. The last account has an empty organization id.
    accounts_ = {{"radiologist@clinic-a.test", kPassword, "user-a1", "org-a", "radiologist"},
                 {"admin@clinic-a.test", kPassword, "user-a2", "org-a", "admin"},
                 {"reader@clinic-b.test", kPassword, "user-b1", "org-b", "radiologist"},
                 {"nobody@nowhere.test", kPassword, "user-x", "", "radiologist"}};
    // Must exist before CommonConfig runs, which takes the Orthanc URL from it.
    orthanc_ = std::make_unique<OrthancServer>(folder_ / "orthanc");

    json common = CommonConfig(options);
    // Ends up in both gateways: it is set in the node's entry, which the cloud's list copies
    // whole.
    const std::string secretA = gateway::RandomHex(32);
    // Picked before the node starts, because the node's own configuration has to contain its URL.
    const int nodePort = FreeLoopbackPort();
    const std::string nodeUrl = "http://127.0.0.1:" + std::to_string(nodePort);

    // Each gateway gets its own copy of common, so mode, faults and localNodes differ, while
    // users, organizations and templates are the same and the passwords are hashed just once.
    json nodeConfig = common;
    nodeConfig["mode"] = "local-node";
    nodeConfig["faults"] = options.nodeFaults;
    nodeConfig["localNodes"] = {{{"clinicId", kClinicId},
                                 {"name", "Clinic A node"},
                                 {"baseUrl", nodeUrl},
                                 {"status", "online"},
                                 {"appVersion", "1.4.0"},
                                 {"organizationId", "org-a"},
                                 {"sessionSecret", secretA}}};
    node_ = std::make_unique<GatewayProcess>(nodeConfig, nodePort, folder_ / "node");

    json cloudConfig = common;
    cloudConfig["mode"] = "cloud";
    cloudConfig["faults"] = options.cloudFaults;
    // Element 0 is the node's own entry, copied so that id, URL and secret agree on both sides.
    // The second entry points at a port where this world starts no server, and it gets a secret of
    // its own.
    cloudConfig["localNodes"] = {nodeConfig["localNodes"][0],
                                 {{"clinicId", kOtherClinicId},
                                  {"name", "Clinic B node"},
                                  {"baseUrl", "http://127.0.0.1:9"},
                                  {"status", "offline"},
                                  {"appVersion", "1.3.2"},
                                  {"organizationId", "org-b"},
                                  {"sessionSecret", gateway::RandomHex(32)}}};
    cloud_ = std::make_unique<GatewayProcess>(cloudConfig, FreeLoopbackPort(), folder_ / "cloud");

    // The patient ids tie the studies to their organizations: CommonConfig lists PAT-A1 under
    // org-a and PAT-B1 under org-b, so an id has to be changed in both places.
    phantom::CtSeriesSpec a;
    a.patientId = "PAT-A1";
    a.patientName = "Alpha^Anna";
    a.slices = options.studyASlices;
    a.rows = options.studyARows;
    a.columns = options.studyAColumns;
    studyA_ = UploadSeries(a);
    phantom::CtSeriesSpec b;
    b.patientId = "PAT-B1";
    b.patientName = "Bravo^Bert";
    b.studyDescription = "Panoramic follow-up";
    b.slices = 4;
    studyB_ = UploadSeries(b);
    // Stays empty if Orthanc's reply has no ParentStudy; a missing corpus file throws in
    // ReadBinary.
    corpusCtStudy_ = orthanc_->Upload(ReadBinary(std::string(kCorpus) + "CT_small.dcm"))
                         .value("ParentStudy", "");
}

IntegrationWorld::~IntegrationWorld() {
    // Gateways first, so none of them talks to an Orthanc that is going away.
    cloud_.reset();
    node_.reset();
    orthanc_.reset();
}

// Reads accounts_ and orthanc_, so both must be set before the call. An account without an
// organization is still written, with an empty organizationId.
json IntegrationWorld::CommonConfig(const WorldOptions& options) const {
    json users = json::array();
    for (const Account& account : accounts_) {
        users.push_back(
            {{"id", account.userId},
             {"email", account.email},
             {"name", "User " + account.userId},
             {"role", account.role},
             {"organizationId", account.organizationId},
             {"passwordHash", gateway::HashPassword(account.password, kTestIterations)}});
    }
    return {{"orthancUrl", orthanc_->BaseUrl()},
            {"faultControl", true},
            {"sessionLifetimeSeconds", options.sessionLifetimeSeconds},
            {"nodeSessionLifetimeSeconds", options.nodeSessionLifetimeSeconds},
            {"organizations",
             {{{"id", "org-a"}, {"name", "Clinic A Dental"}, {"patientIds", {"PAT-A1", "1CT1"}}},
              {{"id", "org-b"}, {"name", "Clinic B Imaging"}, {"patientIds", {"PAT-B1"}}}}},
            {"users", users},
            {"templates",
             {{{"id", "tpl-cbct"},
               {"name", "CBCT report"},
               {"description", "Cone-beam CT of the jaws"},
               {"language", "en"},
               {"direction", "ltr"}},
              {{"id", "tpl-pano"},
               {"name", "Panoramic report"},
               {"description", "Panoramic radiograph"},
               {"language", "en"},
               {"direction", "ltr"}}}}};
}

std::string IntegrationWorld::SignIn(const Account& account) const {
    return PostJson(CloudUrl(), "/api/auth/login",
                    {{"email", account.email}, {"password", account.password}})
        .at("token")
        .get<std::string>();
}

// Takes a token from SignIn and sends it as the bearer token; the body carries just the clinic id.
std::string IntegrationWorld::NodeToken(const std::string& sessionToken) const {
    return PostJson(CloudUrl(), "/apps/pacs/api/desktop/local-nodes/session",
                    {{"clinicId", kClinicId}}, sessionToken)
        .at("token")
        .get<std::string>();
}

// The reply is dropped, but a refusal still throws through PostJson, so a test cannot run on with
// faults that were not accepted.
void IntegrationWorld::SetCloudFaults(const json& faults) const {
    PostJson(CloudUrl(), "/_control/faults", faults);
}

void IntegrationWorld::SetNodeFaults(const json& faults) const {
    PostJson(NodeUrl(), "/_control/faults", faults);
}

// Reusing both UIDs puts the scout into the stack's series: ten slices of 32 x 32 and one of 16 x
// 16. The returned value was taken before the scout went in, so its files and instanceIds do not
// include the scout.
SeededSeries IntegrationWorld::UploadStackWithForeignScout() const {
    phantom::CtSeriesSpec stack;
    stack.patientId = "PAT-A1";
    stack.slices = 10;
    stack.rows = stack.columns = 32;
    const SeededSeries seeded = UploadSeries(stack);
    phantom::CtSeriesSpec scout = stack;
    scout.studyInstanceUID = seeded.studyInstanceUID;
    scout.seriesInstanceUID = seeded.seriesInstanceUID;
    scout.slices = 1;
    scout.rows = scout.columns = 16;
    UploadSeries(scout);
    return seeded;
}

SeededSeries IntegrationWorld::UploadSeries(phantom::CtSeriesSpec spec) const {
    const auto files = phantom::MakeCtSeries(spec);
    SeededSeries seeded;
    seeded.studyInstanceUID = spec.studyInstanceUID;
    seeded.seriesInstanceUID = spec.seriesInstanceUID;
    for (const auto& file : files) {
        const json stored = orthanc_->Upload(file.bytes);
        // Each round overwrites both ids and the last reply stands, which is enough because the
        // files form one series.
        seeded.studyOrthancId = stored.value("ParentStudy", "");
        seeded.seriesOrthancId = stored.value("ParentSeries", "");
        seeded.files.push_back(file.bytes);
    }
    // The instance ids are read back from Orthanc, so they follow its order, while files follows
    // the upload order; index 2 need not mean the same slice in both. If the series already held
    // instances, those are listed too.
    httplib::Client client(OrthancUrl());
    auto series = client.Get("/series/" + seeded.seriesOrthancId);
    if (!series || series->status != 200) throw std::runtime_error("Orthanc lost a series");
    const json listed = json::parse(series->body);
    for (const auto& id : listed.at("Instances"))
        seeded.instanceIds.push_back(id.get<std::string>());
    return seeded;
}

}  // namespace velk::test
