#pragma once

#include <string>
#include <vector>

namespace velk::test {

// The bodies of a multipart reply, for assertions: the boundary from the Content-Type (quoted or
// not), parts delimited by CRLF or LF, preamble ignored. Empty when there is no boundary.
std::vector<std::string> SplitMultipart(const std::string& contentType, const std::string& body);

}  // namespace velk::test
