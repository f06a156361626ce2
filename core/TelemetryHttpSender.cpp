/*
 * Posts one telemetry body over HTTP or HTTPS and reduces the outcome to a bool. Each call builds
 * its own client, so no connection is kept between batches.
 */
#include "core/TelemetryHttpSender.h"

#include <httplib.h>

namespace velk {

namespace {

bool Post(httplib::ClientImpl& client, const std::string& path, const std::string& body) {
    client.set_connection_timeout(10, 0);
    client.set_read_timeout(10, 0);
    const httplib::Result result = client.Post(path, body, "application/json");
    // Without a reply the result is false and has no status to read, so it is tested first.
    return result && result->status >= 200 && result->status <= 299;
}

}  // namespace

bool PostTelemetryBatch(const TelemetryEndpoint& endpoint, const std::string& body) {
    if (endpoint.tls) {
        httplib::SSLClient client(endpoint.host, endpoint.port);
        client.enable_server_certificate_verification(true);
        return Post(client, endpoint.path, body);
    }
    httplib::ClientImpl client(endpoint.host, endpoint.port);
    return Post(client, endpoint.path, body);
}

}  // namespace velk
