/*
 * Checks how the client picks between the cloud and a Local Node, with a real loopback server for
 * each. Going to the node takes a chain of requests: the cloud issues a node session, the node
 * confirms its identity and turns the study UID into its own id, and then the series are fetched.
 * Tests change one link of that chain, then look at which ids came back and which requests each
 * server recorded. The id prefixes show the origin, cs and ci for the cloud, ns and ni for the
 * node. Session times pass only when a test moves now.
 */
#include "ApiTestSupport.h"

namespace velk::test {
namespace {

// Differs from the cloud's token, so a request that carries the wrong one gets a 401.
const std::string kNodeToken = "tok-node-1";

// The cloud with its viewer proxy and node routes, and one Local Node on its own server.
class Routing : public CloudTest {
public:
    Routing()
        : nodes(200, R"({"nodes":[{"clinicId":"c-1","name":"Main","baseUrl":"http://n",)"
                     R"("status":"online","appVersion":"2.1"},{"name":"no id"}]})"),
          registerNode(200, "{}"),
          identity(200, R"({"clinicId":"c-1","organizationId":"org-1"})"),
          nodeStudy(200, R"({"Series":["ns-1"]})") {
        // Done in the body because the reply contains node.Url(), which needs the port of a server
        // that is already bound.
        SessionReply();
        auto& c = cloud.http();
        c.Get("/apps/pacs/api/desktop/local-nodes", [this](const auto& req, auto& res) {
            if (Authorized(req, res)) nodes.Apply(req, res);
        });
        c.Post("/apps/pacs/api/desktop/local-nodes", [this](const auto& req, auto& res) {
            if (Authorized(req, res)) registerNode.Apply(req, res);
        });
        c.Post("/apps/pacs/api/desktop/local-nodes/session", [this](const auto& req, auto& res) {
            if (Authorized(req, res)) session.Apply(req, res);
        });
        c.Get(R"(/apps/pacs/api/viewer-proxy/studies/(.*))", [](const auto& req, auto& res) {
            if (Authorized(req, res)) Reply(res, 200, R"({"Series":["cs-1"]})");
        });
        c.Get(R"(/apps/pacs/api/viewer-proxy/series/(.*))", [](const auto& req, auto& res) {
            if (Authorized(req, res)) Reply(res, 200, R"({"Instances":["ci-1"]})");
        });
        auto& n = node.http();
        n.Get("/api/local-node/desktop/identity", [this](const auto& req, auto& res) {
            if (Authorized(req, res, kNodeToken)) identity.Apply(req, res);
        });
        n.Get("/api/local-node/desktop/resolve-study", [](const auto& req, auto& res) {
            if (!Authorized(req, res, kNodeToken)) return;
            Reply(res, 200,
                  req.get_param_value("studyInstanceUID") == "1.2.3"
                      ? R"({"orthancId":"node-study"})"
                      : R"({"orthancId":""})");
        });
        n.Get(R"(/api/local-node/desktop/viewer-proxy/studies/(.*))",
              [this](const auto& req, auto& res) {
                  if (Authorized(req, res, kNodeToken)) nodeStudy.Apply(req, res);
              });
        n.Get(R"(/api/local-node/desktop/viewer-proxy/series/(.*))",
              [](const auto& req, auto& res) {
                  if (Authorized(req, res, kNodeToken))
                      Reply(res, 200, R"({"Instances":["ni-1"]})");
              });
    }

    // extra is pasted in raw after clinicId, so it must start with its own comma; an empty url
    // means this fixture's node.
    void SessionReply(const std::string& extra = R"(,"expiresInSeconds":600)",
                      const std::string& url = {}) {
        session.Set(200, R"({"baseUrl":")" + (url.empty() ? node.Url() : url) + R"(","token":")" +
                             kNodeToken + R"(","clinicId":"c-1")" + extra + "}");
    }
    std::string FirstSeries(const std::string& cloudId = "orth-1") {
        const auto series = Client().ListStudySeries(cloudId);
        return series.empty() ? std::string() : series.front().orthancId;
    }
    std::size_t SessionRequests() const {
        return cloud.CountTargetsStartingWith("/apps/pacs/api/desktop/local-nodes/session");
    }
    // The server is destroyed on return, so nothing listens on the port any more and a connection
    // to it is refused.
    static int ClosedPort() {
        LoopbackServer gone;
        return gone.port();
    }

    RouteReply nodes;
    RouteReply registerNode;
    RouteReply session{200, "{}"};
    RouteReply identity;
    RouteReply nodeStudy;
    LoopbackServer node;  // declared late: stops before the replies it serves go
};

TEST_F(Routing, CloudPreferenceNeverAsksTheNode) {
    SignIn();
    Client().SetSourcePreference(static_cast<int>(StudySourcePreference::Cloud), "c-1");
    EXPECT_EQ(FirstSeries(), "cs-1");
    EXPECT_EQ(Client().SourceLabel(), "Velk Cloud");
    EXPECT_TRUE(node.Requests().empty());
    EXPECT_EQ(SessionRequests(), 0u);
}

TEST_F(Routing, AutomaticUsesTheCloudWithoutNodeOrWithoutKnownStudy) {
    SignIn();
    // Two separate reasons to stay with the cloud: first no clinic is chosen, then the clinic is
    // set but the study id has no known UID to resolve.
    Client().SetSourcePreference(0, "");
    EXPECT_EQ(FirstSeries(), "cs-1");
    Client().SetSourcePreference(0, "c-1");
    EXPECT_EQ(FirstSeries("never-listed"), "cs-1");
    EXPECT_TRUE(node.Requests().empty());
}

TEST_F(Routing, AutomaticResolvesOnTheNodeAndKeepsTheRouteForDownloads) {
    SignIn();
    Client().SetSourcePreference(0, " c-1 ");
    EXPECT_EQ(FirstSeries(), "ns-1");
    EXPECT_EQ(Client().SourceLabel(), "Local Node");
    EXPECT_EQ(session.LastBody(), R"({"clinicId":"c-1"})");
    // The instance list call names no study, so it must follow the route that the series call
    // chose.
    EXPECT_EQ(Client().ListSeriesInstances("ns-1"), std::vector<std::string>{"ni-1"});
    const auto requests = node.Requests();
    ASSERT_EQ(requests.size(), 5u);  // identity, resolution, study, series, instance list
    // The node is asked by UID, the one the studies reply pairs with orth-1, and answers with its
    // own id, which replaces orth-1 in the next path.
    EXPECT_EQ(requests[1].target, "/api/local-node/desktop/resolve-study?studyInstanceUID=1.2.3");
    EXPECT_EQ(requests[2].target, "/api/local-node/desktop/viewer-proxy/studies/node-study");
    EXPECT_EQ(requests[2].Header("Authorization"), "Bearer " + kNodeToken);
    const ProxyEndpoint route = Client().ViewerProxyEndpoint();
    EXPECT_TRUE(route.localNode);
    EXPECT_EQ(route.pathPrefix, "/api/local-node/desktop/viewer-proxy/");
}

TEST_F(Routing, AutomaticBacksOffTheUnreachableNodeForThirtySeconds) {
    SignIn();
    // The cloud still hands out a session, but its address points at a closed port, so the node
    // itself is what fails.
    SessionReply(R"(,"expiresInSeconds":600)", "http://127.0.0.1:" + std::to_string(ClosedPort()));
    Client().SetSourcePreference(0, "c-1");
    const std::int64_t start = now;
    EXPECT_EQ(FirstSeries(), "cs-1");
    EXPECT_EQ(SessionRequests(), 1u);
    // The failure at start blocks new attempts through second 29: the count stays at 1, and at
    // second 30 it becomes 2.
    now = start + 29;
    EXPECT_EQ(FirstSeries(), "cs-1");
    EXPECT_EQ(SessionRequests(), 1u);
    now = start + 30;
    EXPECT_EQ(FirstSeries(), "cs-1");
    EXPECT_EQ(SessionRequests(), 2u);
}

TEST_F(Routing, AutomaticFetchesFromTheCloudWhenTheNodeSeriesFetchFails) {
    SignIn();
    nodeStudy.Set(500, R"({"error":"node PACS down"})");
    Client().SetSourcePreference(0, "c-1");
    EXPECT_EQ(FirstSeries(), "cs-1");
    // The second try must use the cloud's own id, orth-1, and not the node-study id that the node
    // resolved.
    EXPECT_EQ(cloud.CountTargetsStartingWith("/apps/pacs/api/viewer-proxy/studies/orth-1"), 1u);
    EXPECT_EQ(Client().SourceLabel(), "Velk Cloud");
}

TEST_F(Routing, LocalNodeOnlyReportsEveryNodeFailure) {
    SignIn();
    const int local = static_cast<int>(StudySourcePreference::LocalNode);
    Client().SetSourcePreference(local, "c-1");
    EXPECT_EQ(ApiFailure([&] { FirstSeries("never-listed"); }),
              std::make_pair(0, std::string("The selected study cannot be resolved on the "
                                            "Local Node")));
    nodeStudy.Set(500, R"({"error":"node PACS down"})");
    EXPECT_EQ(ApiFailure([&] { FirstSeries(); }),
              std::make_pair(500, std::string("node PACS down")));
    SessionReply(R"(,"expiresInSeconds":600)", "http://127.0.0.1:" + std::to_string(ClosedPort()));
    // Setting the preference again drops the open session, so the next call has to ask for the new
    // one with the closed port.
    Client().SetSourcePreference(local, "c-1");
    EXPECT_EQ(ApiFailure([&] { FirstSeries(); }),
              std::make_pair(0, std::string("Velk API returned HTTP 0")));
    EXPECT_EQ(cloud.CountTargetsStartingWith("/apps/pacs/api/viewer-proxy/"), 0u);
}

TEST_F(Routing, NodeSessionLifetimeFollowsExpiresInSeconds) {
    // The second value is the age in seconds at which a new session is fetched: the lifetime less
    // 30, but at least 15. So 46 gives 16, 30 gives 15, and a missing, fractional or text value
    // counts as 600 and gives 570.
    const std::vector<std::pair<std::string, std::int64_t>> rows = {
        {"", 570},
        {R"(,"expiresInSeconds":30)", 15},
        {R"(,"expiresInSeconds":0)", 15},
        {R"(,"expiresInSeconds":-5)", 15},
        {R"(,"expiresInSeconds":46)", 16},
        {R"(,"expiresInSeconds":46.5)", 570},
        {R"(,"expiresInSeconds":"60")", 570},
    };
    SignIn();
    for (const auto& [extra, refreshAfter] : rows) {
        SessionReply(extra);
        // Drops the session left by the row before, so each row starts with exactly one request of
        // its own.
        Client().SetSourcePreference(2, "c-1");
        const std::int64_t start = now;
        const std::size_t before = SessionRequests();
        EXPECT_EQ(FirstSeries(), "ns-1");
        now = start + refreshAfter - 1;
        EXPECT_EQ(FirstSeries(), "ns-1");
        EXPECT_EQ(SessionRequests(), before + 1) << extra;
        now = start + refreshAfter;
        EXPECT_EQ(FirstSeries(), "ns-1");
        EXPECT_EQ(SessionRequests(), before + 2) << extra;
    }
}

TEST_F(Routing, WrongSessionsAndIdentitiesAreRefusedAndKeepTheOldSession) {
    SignIn();
    Client().SetSourcePreference(2, "c-1");
    Client().RefreshLocalNodeSession();
    // In turn: another clinic than the one selected, an empty token, no address.
    const std::vector<std::string> incomplete = {
        R"({"baseUrl":"http://127.0.0.1:1","token":"t","clinicId":"c-2"})",
        R"({"baseUrl":"http://127.0.0.1:1","token":"","clinicId":"c-1"})",
        R"({"token":"t","clinicId":"c-1"})",
    };
    for (const std::string& body : incomplete) {
        session.Set(200, body);
        EXPECT_EQ(ApiFailure([&] { Client().RefreshLocalNodeSession(); }),
                  std::make_pair(0, std::string("Velk local node session is incomplete")));
    }
    SessionReply();
    // Both the organization and the clinic must match the session, and an empty object matches
    // neither.
    for (const char* who : {R"({"clinicId":"c-1","organizationId":"org-2"})",
                            R"({"clinicId":"c-9","organizationId":"org-1"})", R"({})"}) {
        identity.Set(200, who);
        EXPECT_EQ(ApiFailure([&] { Client().RefreshLocalNodeSession(); }),
                  std::make_pair(
                      403, std::string("Local Node belongs to a different Velk organization")));
    }
    // Any new session request would now fail, and the identity reply is still the empty one, so
    // success proves that the open session was used as it was.
    session.Set(200, "not json");
    const std::size_t before = SessionRequests();
    EXPECT_EQ(FirstSeries(), "ns-1");  // the first session is still open
    EXPECT_EQ(SessionRequests(), before);
}

TEST_F(Routing, ADownloadAfterExpiryRefreshesFirstAndFailsWithTheRefresh) {
    SignIn();
    Client().SetSourcePreference(0, "c-1");
    EXPECT_EQ(FirstSeries(), "ns-1");
    // A 600-second session is due for renewal after 570, so this is past it.
    now += 600;
    session.Set(200, R"({"baseUrl":"","token":"t","clinicId":"c-1"})");
    // The call reports the refresh failure even under the automatic preference, and does not fetch
    // from the cloud instead.
    EXPECT_EQ(ApiFailure([&] {
                  Client().DownloadInstances(
                      {"ni-1"}, [](auto&&...) {}, nullptr, 1);
              }),
              std::make_pair(0, std::string("Velk local node session is incomplete")));
}

TEST_F(Routing, NodeListRegistrationAndSelectionChecks) {
    EXPECT_EQ(ApiFailure([&] { Client().ListLocalNodes(); }).first, 401);
    SignIn();
    const auto list = Client().ListLocalNodes();
    // The reply lists two nodes; the one without a clinicId is left out.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "Main");
    EXPECT_EQ(list[0].appVersion, "2.1");
    Client().RegisterLocalNode(" c-1 ", " https://node.clinic.test ");
    EXPECT_EQ(registerNode.LastBody(),
              R"({"baseUrl":"https://node.clinic.test","clinicId":"c-1"})");
    registerNode.Set(403, R"({"error":"Administrator role required"})");
    EXPECT_EQ(ApiFailure([&] { Client().RegisterLocalNode("c-1", "https://n"); }),
              std::make_pair(403, std::string("Administrator role required")));
    // No preference was set in this test, so no clinic is selected and the client refuses.
    EXPECT_EQ(ApiFailure([&] { Client().RefreshLocalNodeSession(); }),
              std::make_pair(0, std::string("Select a Velk Local Node first")));
}

}  // namespace
}  // namespace velk::test
