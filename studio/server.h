// pixstudio's HTTP side: the page's files, and the pictures each tab gives, held in memory
// and converted by pixraw's code (bridge.h) whenever the page's options change.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace httplib {
class Server;
}

namespace studio {

// The most bytes an upload (a picture or a palette file) may have: more than any picture of
// pixraw's largest size (4096 x 4096 pixels) takes in any format it reads, a PNG stored
// uncompressed (about 64 MiB) included.
inline constexpr std::size_t most_upload_bytes = std::size_t{128} << 20;

// The uploads held at once, the oldest let go first: each may be a picture of up to 64 MiB
// decoded.
inline constexpr std::size_t most_held_uploads = 8;

// True for a Host header that names this machine by address or as localhost ("localhost",
// "127.0.0.1:8320", "[::1]:8320"): a page of another site that has made its own name point
// here (DNS rebinding) sends its own name, and is refused.
bool allowed_host(std::string_view host);

// Sets up `server`'s routes for the pictures named on the command line (read when the page
// first asks for each). The state lives as long as the server.
void serve(httplib::Server& server, const std::vector<std::string>& pictures);

}  // namespace studio
