/*
 * Checks whether the API client reads a study from the cloud gateway or from the clinic's Local
 * Node, judged by what both gateways logged as well as by what the client returned. Prepared()
 * signs in, puts the node into a given state and sets the preference; Seen() then counts log
 * entries before and after a call, and the difference tells who was asked. The matrix test does
 * this for each preference and node state and moves the fixture's clock to cover the back-off. The
 * remaining tests cover node registration, identity checks and session renewal.
 */
#include <gtest/gtest.h>

#include <thread>

#include "ClientWorldTest.h"

namespace velk::test {
namespace {

using nlohmann::json;

// The situations Prepared() can set up: no clinic chosen, a clinic id that is not registered, a
// clinic re-registered at a port with no server, a node whose study route answers 500, and a node
// left as it is.
enum class Node { Unselected, Unknown, Unreachable, Failing, Healthy };

const char* NodeName(Node node) {
    switch (node) {
        case Node::Unselected:
            return "unselected";
        case Node::Unknown:
            return "unknown";
        case Node::Unreachable:
            return "unreachable";
        case Node::Failing:
            return "failing";
        case Node::Healthy:
            return "healthy";
    }
    // Reached only for a value outside the enumerators, as each of them returns above.
    return "";
}

// These are searched for as plain text in the logs. The trailing slash on the study paths leaves
// out requests for the bare collection.
constexpr const char* kCloudStudyPath = "/apps/pacs/api/viewer-proxy/studies/";
constexpr const char* kNodeStudyPath = "/api/local-node/desktop/viewer-proxy/studies/";
constexpr const char* kNodeSessionPath = "/apps/pacs/api/desktop/local-nodes/session";

// Who answered a step, read from the two gateways' request logs.
struct Traffic {
    std::size_t cloudStudies = 0;
    std::size_t nodeStudies = 0;
    // Counted in the cloud's log, since the cloud hands out node sessions. It can therefore grow
    // even when the node itself cannot be reached.
    std::size_t nodeSessions = 0;
    // Counts the lines of the node's log except those for its control route.
    std::size_t nodeRequests = 0;
};

class ClientRoutingTest : public ClientWorldTest {
protected:
    // The suite shares one world, so a changed registration would outlast this test and send later
    // ones to a dead port. The base class clears the faults afterwards.
    void TearDown() override {
        if (!IsSkipped() && moved_) {
            // Put clinic-a back where the other tests expect it.
            VelkApiClient restore(Config());
            restore.Login(Q(World().Admin().email), Q(World().Admin().password));
            restore.RegisterLocalNode(IntegrationWorld::kClinicId, Q(World().NodeUrl()));
        }
        ClientWorldTest::TearDown();
    }

    // An admin of org-a who has listed the studies (so StudyA's UID is known) and chosen a node.
    VelkApiClient& Prepared(int preference, Node node) {
        VelkApiClient& client = SignedIn(World().Admin());
        client.ListStudies({}, 200);
        if (node == Node::Unreachable) {
            // Points the clinic at a port where nothing listens. The real node keeps running but
            // is no longer the one the client finds.
            client.RegisterLocalNode(IntegrationWorld::kClinicId,
                                     Q("http://127.0.0.1:" + std::to_string(FreeLoopbackPort())));
            moved_ = true;
        }
        // Only the study route fails, so the client still gets its session and meets the error on
        // the read itself.
        if (node == Node::Failing)
            World().SetNodeFaults(R"([{"route":"proxyStudy","status":500}])"_json);
        const QString clinic = node == Node::Unselected ? QString()
                               : node == Node::Unknown  ? QString("clinic-zz")
                                                        : QString(IntegrationWorld::kClinicId);
        client.SetSourcePreference(preference, clinic);
        return client;
    }

    // The traffic so far; waits until the logs show at least this many cloud study reads, node
    // study reads and node contacts (node sessions plus node requests), as the gateways log a
    // request only after replying to it.
    static Traffic Seen(std::size_t cloudStudies = 0, std::size_t nodeStudies = 0,
                        std::size_t nodeContacts = 0) {
        // Real time, unlike the fixture's now_, because the gateways write their logs in their own
        // processes. At the deadline the counts are returned as they stand, and the caller's
        // comparison fails instead of the test hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        Traffic t;
        for (;;) {
            const std::string cloud = RequestLog(World().Cloud());
            const std::string node = RequestLog(World().Node());
            t = {CountOccurrences(cloud, kCloudStudyPath), CountOccurrences(node, kNodeStudyPath),
                 CountOccurrences(cloud, kNodeSessionPath),
                 CountOccurrences(node, "\n") - CountOccurrences(node, "/_control/")};
            // Sessions and node requests are added up because either one shows that the node was
            // tried. For an unreachable node only the session request in the cloud's log can show
            // it. With the default zeros the first reading is returned at once.
            if ((t.cloudStudies >= cloudStudies && t.nodeStudies >= nodeStudies &&
                 t.nodeSessions + t.nodeRequests >= nodeContacts) ||
                std::chrono::steady_clock::now() > deadline)
                return t;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    static void ExpectStudyASeries(const std::vector<OrthancSeriesSummary>& series) {
        // Guards the series[0] reads below. It leaves only this helper, and the calling test goes
        // on.
        ASSERT_EQ(series.size(), 1u);
        EXPECT_EQ(series[0].orthancId, World().StudyA().seriesOrthancId);
        EXPECT_EQ(series[0].seriesInstanceUID, World().StudyA().seriesInstanceUID);
        EXPECT_EQ(series[0].modality, "CT");
        EXPECT_EQ(series[0].instanceCount, 12);
    }

    std::vector<OrthancSeriesSummary> ListStudyA(VelkApiClient& client) {
        return client.ListStudySeries(World().StudyA().studyOrthancId);
    }

    // Set once Prepared() has re-registered the clinic; TearDown() then restores the real address.
    bool moved_ = false;
};

// Where the series came from, or the error that ended the call.
struct Expectation {
    bool fromNode = false;
    bool nodeTried = false;  // the node (or its session) was asked at all
    bool backOff = false;    // the next call within 30 s leaves the node alone
    // The code -2 stands for a call that threw nothing, and the matrix test takes it as the sign
    // of success.
    std::pair<int, std::string> error{-2, "no exception"};
};

struct RoutingCase {
    // 0 is Automatic, 1 is Cloud and 2 is LocalNode, the order CaseName() relies on.
    int preference;
    Node node;
    Expectation expected;
};

class ClientRoutingMatrixTest : public ClientRoutingTest,
                                public ::testing::WithParamInterface<RoutingCase> {};

TEST_P(ClientRoutingMatrixTest, RoutesAsThePreferenceSays) {
    const RoutingCase& c = GetParam();
    VelkApiClient& client = Prepared(c.preference, c.node);
    // Signing in, listing and registering have already left entries, so only differences from this
    // point count.
    const Traffic before = Seen();

    std::vector<OrthancSeriesSummary> series;
    const auto failure = ApiFailure([&] { series = ListStudyA(client); });
    EXPECT_EQ(failure, c.expected.error);
    const bool succeeded = c.expected.error.first == -2;
    if (succeeded) ExpectStudyASeries(series);

    const bool fromCloud = succeeded && !c.expected.fromNode;
    // The minimum counts to wait for. A failing node logs the study read it refused, so Automatic
    // with a failing node waits for one more cloud read, one more node read and one more node
    // contact.
    const Traffic after =
        Seen(before.cloudStudies + (fromCloud ? 1 : 0),
             before.nodeStudies +
                 (c.expected.fromNode || (c.node == Node::Failing && c.expected.nodeTried) ? 1 : 0),
             before.nodeSessions + before.nodeRequests + (c.expected.nodeTried ? 1 : 0));
    // The cloud must be read exactly once or not at all. For the node only growth is checked,
    // since one attempt may take several requests.
    EXPECT_EQ(after.cloudStudies - before.cloudStudies, fromCloud ? 1u : 0u);
    EXPECT_EQ(after.nodeStudies > before.nodeStudies,
              c.expected.fromNode || (c.node == Node::Failing && c.expected.nodeTried));
    EXPECT_EQ(after.nodeSessions + after.nodeRequests > before.nodeSessions + before.nodeRequests,
              c.expected.nodeTried);
    if (c.expected.fromNode) {
        // The instance list of the chosen series follows the same route.
        EXPECT_EQ(client.ListSeriesInstances(series[0].orthancId), World().StudyA().instanceIds);
        // RequestLog() waits up to five seconds for the path but returns the log even without it,
        // so the text still has to be looked for.
        EXPECT_NE(RequestLog(World().Node(), "/api/local-node/desktop/viewer-proxy/series/")
                      .find("/api/local-node/desktop/viewer-proxy/series/"),
                  std::string::npos);
    }
    if (!succeeded) return;

    // Ten seconds later: a node that failed is left alone; otherwise the route is the same.
    now_ += 10;
    // A new baseline, because the instance list read above may have added node traffic.
    const Traffic second = Seen();
    ExpectStudyASeries(ListStudyA(client));
    // A healthy node is contacted again. One that was never tried stays untouched, and so does one
    // in its back-off.
    const bool nodeAgain = c.expected.nodeTried && !c.expected.backOff;
    const Traffic third = Seen(second.cloudStudies + (c.expected.fromNode ? 0 : 1),
                               second.nodeStudies + (c.expected.fromNode ? 1 : 0),
                               second.nodeSessions + second.nodeRequests + (nodeAgain ? 1 : 0));
    EXPECT_EQ(third.nodeSessions + third.nodeRequests > second.nodeSessions + second.nodeRequests,
              nodeAgain);
    // Only Automatic with an unknown, unreachable or failing node goes on from here.
    if (!c.expected.backOff) return;

    // Once the 30 seconds are over the node is tried again.
    now_ += 21;
    // Now 10 + 21 = 31 seconds after the failure. The node is still in its bad state, so the
    // series must again come from the cloud.
    ExpectStudyASeries(ListStudyA(client));
    // No node study read is awaited, because an unknown or unreachable node never gets that far;
    // the contact count covers all three states.
    const Traffic fourth =
        Seen(third.cloudStudies + 1, 0, third.nodeSessions + third.nodeRequests + 1);
    EXPECT_GT(fourth.nodeSessions + fourth.nodeRequests, third.nodeSessions + third.nodeRequests);
}

// Must stay equal to the default of Expectation::error, because the matrix test compares the whole
// pair.
const std::pair<int, std::string> kOk{-2, "no exception"};

// Builds names such as "Automatic_failing". The preference is used directly as an index, so it has
// to be 0, 1 or 2.
std::string CaseName(const ::testing::TestParamInfo<RoutingCase>& info) {
    static const char* const kPreferences[] = {"Automatic", "Cloud", "LocalNode"};
    return std::string(kPreferences[info.param.preference]) + "_" + NodeName(info.param.node);
}

// All fifteen pairs of preference and node state; the flags in braces are fromNode, nodeTried and
// backOff. Cloud never contacts the node, Automatic hides a node failure behind the cloud, and
// LocalNode passes the failure on. In rows that expect an error backOff is not read, as the test
// ends before it.
INSTANTIATE_TEST_SUITE_P(
    Matrix, ClientRoutingMatrixTest,
    ::testing::Values(
        RoutingCase{1, Node::Unselected, {false, false, false, kOk}},
        RoutingCase{1, Node::Unknown, {false, false, false, kOk}},
        RoutingCase{1, Node::Unreachable, {false, false, false, kOk}},
        RoutingCase{1, Node::Failing, {false, false, false, kOk}},
        RoutingCase{1, Node::Healthy, {false, false, false, kOk}},
        RoutingCase{0, Node::Unselected, {false, false, false, kOk}},
        RoutingCase{0, Node::Unknown, {false, true, true, kOk}},
        RoutingCase{0, Node::Unreachable, {false, true, true, kOk}},
        RoutingCase{0, Node::Failing, {false, true, true, kOk}},
        RoutingCase{0, Node::Healthy, {true, true, false, kOk}},
        RoutingCase{
            2,
            Node::Unselected,
            {false, false, false, {0, "The selected study cannot be resolved on the Local Node"}}},
        RoutingCase{2, Node::Unknown, {false, true, false, {404, "Not found"}}},
        RoutingCase{2, Node::Unreachable, {false, true, false, {0, "Velk API returned HTTP 0"}}},
        RoutingCase{2, Node::Failing, {false, true, false, {500, "Injected fault"}}},
        RoutingCase{2, Node::Healthy, {true, true, false, kOk}}),
    CaseName);

TEST_F(ClientRoutingTest, NodesAreListedAndRegisteredForTheOrganization) {
    VelkApiClient& admin = SignedIn(World().Admin());
    const auto nodes = admin.ListLocalNodes();
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].clinicId, IntegrationWorld::kClinicId);
    EXPECT_EQ(nodes[0].baseUrl.toStdString(), World().NodeUrl());
    EXPECT_EQ(nodes[0].status, "online");
    EXPECT_EQ(nodes[0].appVersion, "1.4.0");
    // Another organization's node id cannot be taken over.
    EXPECT_EQ(ApiFailure([&] {
                  // The caller is an admin, so the refusal comes from the clinic id and not from
                  // the role.
                  admin.RegisterLocalNode(IntegrationWorld::kOtherClinicId, "http://127.0.0.1:9");
              }),
              (std::pair<int, std::string>{403, "Access to this resource is not allowed"}));

    VelkApiClient& reader = SignedIn(World().Radiologist());
    // A radiologist is refused even for an id that is not taken. Only the status is compared, not
    // the message.
    EXPECT_EQ(
        ApiFailure([&] { reader.RegisterLocalNode(" clinic-new ", " http://127.0.0.1:9 "); }).first,
        403);
}

TEST_F(ClientRoutingTest, NodeSessionsAreCheckedAgainstTheIdentity) {
    VelkApiClient& client = SignedIn(World().Radiologist());
    client.SetSourcePreference(2, IntegrationWorld::kClinicId);
    // Obtains a good session first, so that each rejected refresh below has an earlier one to fall
    // back on.
    client.RefreshLocalNodeSession();
    struct Case {
        std::string cloudFaults;
        std::string nodeFaults;
        std::pair<int, std::string> error;
    };
    // The first case spoils the session the cloud issues, the other two spoil what the node says
    // about itself. Each must be rejected with its own error.
    const std::vector<Case> cases = {
        {R"([{"route":"nodeSession","wrongClinicId":true}])",
         "[]",
         {0, "Velk local node session is incomplete"}},
        {"[]",
         R"([{"route":"nodeIdentity","wrongOrganizationId":true}])",
         {403, "Local Node belongs to a different Velk organization"}},
        {"[]",
         R"([{"route":"nodeIdentity","wrongClinicId":true}])",
         {403, "Local Node belongs to a different Velk organization"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cloudFaults + c.nodeFaults);
        World().SetCloudFaults(json::parse(c.cloudFaults));
        World().SetNodeFaults(json::parse(c.nodeFaults));
        EXPECT_EQ(ApiFailure([&] { client.RefreshLocalNodeSession(); }), c.error);
        // The earlier node session stays in use.
        World().SetCloudFaults(json::array());
        // Both fault lists are emptied before reading, so the reads depend only on which session
        // the client kept.
        World().SetNodeFaults(json::array());
        // This client did not come from Prepared(), so the studies are listed here before StudyA's
        // series are requested.
        client.ListStudies({}, 200);
        ExpectStudyASeries(ListStudyA(client));
        EXPECT_TRUE(client.ViewerProxyEndpoint().localNode);
    }
}

TEST_F(ClientRoutingTest, AnExpiredNodeSessionIsRefreshedBeforeTheNextRead) {
    VelkApiClient& client = Prepared(0, Node::Healthy);
    ExpectStudyASeries(ListStudyA(client));
    ASSERT_TRUE(client.ViewerProxyEndpoint().localNode);
    // The count after the first read, which already includes the session that read needed.
    const std::size_t sessions = Seen().nodeSessions;

    // The world's node sessions last 600 s; the client renews 30 s before that.
    now_ += 571;
    // Renewal is due from 600 - 30 = 570 seconds on, so at 571 this read has to fetch a new
    // session first.
    EXPECT_EQ(client.ListSeriesInstances(World().StudyA().seriesOrthancId),
              World().StudyA().instanceIds);
    EXPECT_EQ(Seen().nodeSessions, sessions + 1);

    // A refresh that fails fails the read that needed it.
    now_ += 600;
    World().SetCloudFaults(R"([{"route":"nodeSession","status":503}])"_json);
    // The session renewed at 571 seconds is 600 seconds old by now, so another renewal is due.
    // Although the preference is Automatic, its 503 reaches the caller and the cloud does not step
    // in.
    EXPECT_EQ(ApiFailure([&] { client.ListSeriesInstances(World().StudyA().seriesOrthancId); }),
              (std::pair<int, std::string>{503, "Injected fault"}));
}

}  // namespace
}  // namespace velk::test
