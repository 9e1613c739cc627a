// pixstudio: a page on this machine's loopback address to tune how pictures become VGA
// pictures, with pixraw's own code in the same process.
//
// The signals that end it (Ctrl+C, SIGTERM, SIGHUP) are taken by the main thread alone,
// which stops the server, so that its port is free at once, and then ends by the same
// signal: nothing is written anywhere, so nothing is left to finish.
#include "bridge.h"
#include "files.h"
#include "output_file.h"
#include "refusal.h"
#include "server.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* usage = "usage: pixstudio [--port N] [--listen ADDRESS] [PICTURE...]";
constexpr int default_port = 8320;

int fail(int status, const std::string& line)
{
    static_cast<void>(std::fprintf(stderr, "pixstudio: %s\n", line.c_str()));
    return status;
}

struct Arguments {
    int port = default_port;
    std::string address = "127.0.0.1";
    bool address_given = false;
    bool help = false;
    std::vector<std::string> pictures;
};

std::optional<int> port_number(const std::string& text)
{
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int port = std::stoi(text);
    return port <= 65535 ? std::optional<int>(port) : std::nullopt;
}

bool loopback(const std::string& address)
{
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    return address == "::1";
}

// cpp-httplib binds with SO_REUSEPORT, which lets a second server share a port that another
// listens on and take half of its requests: a port that a server listens on is refused first.
bool port_in_use(const std::string& address, int port)
{
    sockaddr_storage storage{};
    socklen_t size = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);   // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API
    if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<std::uint16_t>(port));
        size = sizeof *v4;
    } else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<std::uint16_t>(port));
        size = sizeof *v6;
    } else {
        return false;
    }
    const int probe = socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    const int yes = 1;
    static_cast<void>(setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes));
    auto* address_of = reinterpret_cast<sockaddr*>(&storage);  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API
    const bool bound = bind(probe, address_of, size) == 0 || errno != EADDRINUSE;
    close(probe);
    if (bound)
        return false;
    // The address is this machine's, and a socket has the port: one that a server listens
    // on, or one of the connections that a server just ended left closing, which does not
    // keep the port. Only a server answers.
    if (v4->sin_family == AF_INET && v4->sin_addr.s_addr == htonl(INADDR_ANY))
        v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (v6->sin6_family == AF_INET6 && IN6_IS_ADDR_UNSPECIFIED(&v6->sin6_addr))
        v6->sin6_addr = in6addr_loopback;
    const int client = socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client < 0)
        return false;
    const bool answered = connect(client, address_of, size) == 0;
    close(client);
    return answered;
}

// --port or --listen and its value into `arguments`, or the line that refuses them.
std::string take(const std::string& option, const std::string& value,  // NOLINT(bugprone-easily-swappable-parameters): an option and its value
                 Arguments& arguments)
{
    if (option == "--port") {
        const auto port = port_number(value);
        if (!port)
            return "--port takes a number from 0 to 65535 (0 chooses a free port), not " + value;
        arguments.port = *port;
        return {};
    }
    in_addr v4{};
    in6_addr v6{};
    if (inet_pton(AF_INET, value.c_str(), &v4) != 1 && inet_pton(AF_INET6, value.c_str(), &v6) != 1)
        return "--listen takes an IP address of this machine, such as 127.0.0.1, not " + value;
    arguments.address = value;
    arguments.address_given = true;
    return {};
}

// The arguments, or the line that refuses them.
std::string parse(int argc, char** argv, Arguments& arguments)
{
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (options_end || !argument.starts_with('-') || argument == "-") {
            arguments.pictures.push_back(argument);
            continue;
        }
        if (argument == "--") {
            options_end = true;
            continue;
        }
        if (argument == "--help" || argument == "-h") {
            arguments.help = true;
            return {};
        }
        std::optional<std::string> value;
        if (const auto equals = argument.find('='); equals != std::string::npos) {
            value = argument.substr(equals + 1);
            argument.erase(equals);
        }
        if (argument != "--port" && argument != "--listen")
            return "unknown option " + argument + ": see pixstudio(1)";
        if (!value) {
            if (i + 1 == argc)
                return argument + " needs a value: see pixstudio(1)";
            value = argv[++i];
        }
        if (std::string refusal = take(argument, *value, arguments); !refusal.empty())
            return refusal;
    }
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    pixhdr::fill_closed_standard_descriptors();
    Arguments arguments;
    if (const std::string refusal = parse(argc, argv, arguments); !refusal.empty())
        return fail(1, refusal);
    if (arguments.help) {
        static_cast<void>(std::printf("%s\nServes a page at http://127.0.0.1:%d/ that shows each picture as pixraw "
                                      "converts it for the VGA. See pixstudio(1).\n",
                                      usage, default_port));
        return 0;
    }
    // Each picture is read when the page first shows it; one that cannot be opened is
    // refused now, in pixraw's words.
    for (const std::string& picture : arguments.pictures) {
        const pixhdr::Refusable<pixhdr::InputFile> input = pixhdr::open_input(picture);
        if (!input)
            return fail(static_cast<int>(input.refusal().status), input.refusal().message);
    }

    // The ending signals wait for the main thread; every thread made from here on has them
    // blocked too.
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&ending, signal);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    // A browser that goes away in the middle of an answer must not end the server.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));

    httplib::Server server;
    studio::serve(server, arguments.pictures);
    const bool free = arguments.port == 0 || !port_in_use(arguments.address, arguments.port);
    const int port = arguments.port == 0 ? server.bind_to_any_port(arguments.address)
                                         : (free && server.bind_to_port(arguments.address, arguments.port) ? arguments.port : -1);
    const std::string host = arguments.address.find(':') != std::string::npos ? "[" + arguments.address + "]"
                                                                                : arguments.address;
    if (port <= 0)
        return fail(1, "cannot listen on " + host + ":" + std::to_string(arguments.port) +
                           ": the port is in use or the address is not this machine's (--port 0 chooses a free port)");
    if (arguments.address_given && !loopback(arguments.address))
        static_cast<void>(std::fprintf(stderr, "pixstudio: warning: listening on %s, which other machines may reach: "
                                               "they can see the pictures you give it\n",
                                       arguments.address.c_str()));
    static_cast<void>(std::printf("pixstudio: open http://%s:%d/ in a browser (Ctrl+C ends it)\n", host.c_str(), port));
    static_cast<void>(std::fflush(stdout));

    std::thread listening([&server] { server.listen_after_bind(); });
    int signal = 0;
    sigwait(&ending, &signal);
    server.stop();
    listening.detach();  // answers under way go with the process
    static_cast<void>(std::signal(signal, SIG_DFL));
    pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
    static_cast<void>(std::raise(signal));
    return 128 + signal;
}
