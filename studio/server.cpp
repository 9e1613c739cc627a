/*
 * Answers the page's requests over HTTP: it lists and takes in pictures, converts them and sends
 * back previews, figures and downloads. serve wires a Studio to the server; Studio's routes look a
 * picture up in the Store by id, and with_result passes it through convert before the handler
 * writes its answer. Each picture keeps its source, last scaling and last conversion, so requests
 * that follow with the same options do no new work. Handlers may run on several threads at once:
 * the Store's mutex guards its maps, and each picture's own mutex guards what is cached in it.
 */
#include "server.h"

#include "assets.h"
#include "bridge.h"
#include "figures.h"
#include "options.h"

#include <httplib.h>

#include <arpa/inet.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>

namespace studio {

namespace {

// One conversion: the options read, the source as they scale it, and pixraw's picture.
struct Result {
    Options options;
    // Shared with the picture's cache, so a Result in use keeps its source after a later
    // conversion has replaced the cached one.
    std::shared_ptr<const pixraw::Source> scaled;
    pixraw::Picture picture;
};

// A picture as pixstudio holds it: decoded once, converted as often as the page asks. A
// picture named on the command line is read when the page first asks for it.
struct Held {
    // Set before the picture enters the Store and not changed afterwards, which is why handlers
    // read it without the mutex.
    std::string name;  // as the command line or the page named it
    std::string path;  // a command line's picture, read when first wanted; empty for an upload

    std::mutex mutex;  // over all that follows
    // Set after a failed read too: source is then null and refusal says why, and the file is not
    // tried again.
    bool read = false;
    std::shared_ptr<const pixraw::Source> source;
    pixhdr::Refusal refusal;
    // The last conversion, which the figures, the original and the downloads that follow
    // it ask for again, and the last scaling.
    std::string key;
    // Belongs to key; the two are replaced together under the mutex, as are scaled and
    // scaling_key.
    std::shared_ptr<const Result> result;
    std::string scaling_key;
    std::shared_ptr<const pixraw::Source> scaled;
};

// Holds pictures and uploaded palettes by id. Pictures of the command line have their position as
// id ("0", "1") and stay for good, since they are not entered in uploads_; uploads have 32
// hexadecimal digits, so the two kinds cannot collide. Lookups return shared pointers, so an
// upload that is dropped during a request lives until that request is done with it.
class Store {
public:
    explicit Store(const std::vector<std::string>& paths)
    {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            auto held = std::make_shared<Held>();
            held->name = paths[i];
            held->path = paths[i];
            named_.push_back(std::to_string(i));
            pictures_[named_.back()] = std::move(held);
        }
    }

    // Needs no lock: the list is filled in the constructor and only read from then on.
    [[nodiscard]] const std::vector<std::string>& named() const { return named_; }

    std::shared_ptr<Held> picture(const std::string& id)
    {
        const std::lock_guard lock(mutex_);
        const auto found = pictures_.find(id);
        return found == pictures_.end() ? nullptr : found->second;
    }

    std::shared_ptr<const PaletteFile> palette(const std::string& id)
    {
        const std::lock_guard lock(mutex_);
        const auto found = palettes_.find(id);
        return found == palettes_.end() ? nullptr : found->second;
    }

    std::string add(std::shared_ptr<Held> held)
    {
        // Taken before new_id, because random_ is shared by all threads too. The lock covers the
        // insertion and the dropping of the oldest upload as one step.
        const std::lock_guard lock(mutex_);
        std::string id = new_id();
        pictures_[id] = std::move(held);
        keep(id, uploads_, [this](const std::string& old) { pictures_.erase(old); });
        return id;
    }

    std::string add(std::shared_ptr<const PaletteFile> palette)
    {
        const std::lock_guard lock(mutex_);
        std::string id = new_id();
        palettes_[id] = std::move(palette);
        keep(id, palette_uploads_, [this](const std::string& old) { palettes_.erase(old); });
        return id;
    }

private:
    // An id no other tab can guess: one tab's pictures never show in another.
    std::string new_id()
    {
        std::string id;
        for (int i = 0; i < 4; ++i) {
            // Eight digits and the terminating zero; %08x pads small numbers, so that each of the
            // four parts has the same length.
            char part[9];
            static_cast<void>(std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random_())));
            id += part;
        }
        return id;
    }

    template <typename Drop>
    static void keep(const std::string& id, std::deque<std::string>& order, Drop drop)
    {
        // The oldest id is at the front, by time of upload and not of last use. Each call adds one
        // id, so dropping one is enough to stay within the limit. The caller holds mutex_.
        order.push_back(id);
        if (order.size() > most_held_uploads) {
            drop(order.front());
            order.pop_front();
        }
    }

    // Guards the maps, the two queues and random_, but not the contents of a Held, which has its
    // own mutex. It is held only for short lookups and changes, not during a conversion.
    std::mutex mutex_;
    std::vector<std::string> named_;
    std::map<std::string, std::shared_ptr<Held>> pictures_;
    std::map<std::string, std::shared_ptr<const PaletteFile>> palettes_;
    std::deque<std::string> uploads_;
    std::deque<std::string> palette_uploads_;
    std::random_device random_;
};

// With its charset named, JSON is not what cpp-httplib compresses: brotli on a preview's
// answer took longer than the conversion itself.
constexpr const char* json_type = "application/json; charset=utf-8";

std::string json_string(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                static_cast<void>(std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c)));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string number(double value)
{
    char text[32];
    static_cast<void>(std::snprintf(text, sizeof text, "%.4f", value));
    return text;
}

void refuse(httplib::Response& response, int status, const std::string& line)
{
    // The error handler set in serve sees this response too and leaves it as it is, because its
    // body is not empty.
    response.status = status;
    response.set_content(joined({R"({"message":)", json_string(line), "}"}), json_type);
}

// A name from the page, as a label only: its last part, never a path to open.
std::string label(const std::string& given, const char* otherwise)
{
    // "art/title.png" gives "title.png", and "art/" gives nothing, hence the fallback. The name
    // later goes into a response header, where a line break would end the header, so control
    // characters go as well. The test for an empty name comes last because removing them can empty
    // it.
    std::string name = std::filesystem::path(given).filename().string();
    std::erase_if(name, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
    return name.empty() || name == "." || name == ".." ? otherwise : name;
}

Fields fields_of(const httplib::Request& request)
{
    // The request is captured by reference, so the Fields must not outlive it. has_param is asked
    // first because get_param_value gives an empty string for a missing field, which would look
    // like a field given empty.
    return [&request](const std::string& field) -> std::optional<std::string> {
        if (!request.has_param(field))
            return std::nullopt;
        return request.get_param_value(field);
    };
}

std::string scaling_key(const pixraw::Scaling& scaling)
{
    // Two requests with the same key share one scaled source, so a setting that changes the
    // scaling must be in here. A box of 320 by 200 to fit, without a crop, starts the key as "fit
    // 320x200 ". The shape counts only where there is a box.
    std::ostringstream key;
    if (scaling.crop)
        key << "crop " << scaling.crop->x << ',' << scaling.crop->y << ',' << scaling.crop->width << ','
            << scaling.crop->height << ' ';
    if (scaling.box)
        key << (scaling.shape == pixraw::Shape::fit ? "fit " : "fill ") << scaling.box->width << 'x'
            << scaling.box->height << ' ';
    key << scaling.square_pixels << ' ' << static_cast<int>(scaling.filter);
    return key.str();
}

// The handlers and what they share. The routes capture this, so the object must live as long as
// the server can call them; serve sees to that.
class Studio {
public:
    explicit Studio(const std::vector<std::string>& paths) : store_(paths) {}

    void routes(httplib::Server& server)
    {
        // Each handler keeps a reference to its asset, so the table behind assets() must outlive
        // the server.
        for (const Asset& asset : assets())
            server.Get(std::string(asset.path), [&asset](const httplib::Request&, httplib::Response& response) {
                response.set_content(asset.body.data(), asset.body.size(), content_type(asset.path));
            });
        server.Get("/pictures", [this](const httplib::Request&, httplib::Response& response) { pictures(response); });
        server.Post("/picture", [this](const httplib::Request& request, httplib::Response& response) {
            upload_picture(request, response);
        });
        server.Post("/palette", [this](const httplib::Request& request, httplib::Response& response) {
            upload_palette(request, response);
        });
        server.Get("/convert", [this](const httplib::Request& request, httplib::Response& response) {
            // with_result calls the lambda before it returns, so capturing the request and
            // response by reference holds for as long as it is needed.
            with_result(request, response, [&](const Held& held, const Result& result) { preview(request, held, result, response); });
        });
        server.Get("/figures", [this](const httplib::Request& request, httplib::Response& response) {
            with_result(request, response, [&](const Held&, const Result& result) { figures(result, response); });
        });
        server.Get("/original", [this](const httplib::Request& request, httplib::Response& response) {
            with_result(request, response, [&](const Held&, const Result& result) { original(result, response); });
        });
        // The group in the pattern is what download reads as matches[1]; no other word than these
        // three gets there.
        server.Get(R"(/download/(raw|header|palette))", [this](const httplib::Request& request, httplib::Response& response) {
            with_result(request, response, [&](const Held& held, const Result& result) { download(request, held, result, response); });
        });
    }

private:
    static const char* content_type(std::string_view path)
    {
        if (path.ends_with(".js"))
            return "text/javascript; charset=utf-8";
        if (path.ends_with(".css"))
            return "text/css; charset=utf-8";
        return "text/html; charset=utf-8";
    }

    void pictures(httplib::Response& response)
    {
        std::string list = "[";
        for (const std::string& id : store_.named()) {
            // Not null, since pictures of the command line are not dropped. Listing reads no file:
            // only the name is used.
            const auto held = store_.picture(id);
            list += joined({list.size() > 1 ? "," : "", R"({"id":)", json_string(id), R"(,"name":)",
                            json_string(held->name), "}"});
        }
        response.set_content(joined({R"({"limit":)", std::to_string(most_upload_bytes), R"(,"pictures":)", list, "]}"}),
                             json_type);
    }

    void upload_picture(const httplib::Request& request, httplib::Response& response)
    {
        auto held = std::make_shared<Held>();
        held->name = label(request.get_param_value("name"), "picture");
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(request.body.data());  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast): the body's bytes
        pixhdr::Refusable<pixraw::Source> source = decode_picture({bytes, request.body.size()}, held->name);
        // Decoded before it is stored, so a refused upload pushes no older picture out.
        if (!source)
            return refuse(response, 422, pixraw_line(source.refusal()));
        const int width = source->width;
        const int height = source->height;
        // Marks the source as present, so that source_of does not try to read the empty path. No
        // lock is needed yet: no other thread can reach this picture before add.
        held->read = true;
        held->source = std::make_shared<const pixraw::Source>(std::move(*source));
        // Copied because held is moved into the Store on the next line.
        const std::string name = held->name;
        const std::string id = store_.add(std::move(held));
        response.set_content(joined({R"({"id":)", json_string(id), R"(,"name":)", json_string(name), R"(,"width":)",
                                     std::to_string(width), R"(,"height":)", std::to_string(height), "}"}),
                             json_type);
    }

    void upload_palette(const httplib::Request& request, httplib::Response& response)
    {
        auto palette = std::make_shared<PaletteFile>();
        palette->name = label(request.get_param_value("name"), "palette");
        // The bytes are kept unread here; convert hands them to read_options when a request names
        // this palette's id.
        palette->bytes.assign(request.body.begin(), request.body.end());
        const std::string name = palette->name;
        const std::string id = store_.add(std::shared_ptr<const PaletteFile>(std::move(palette)));
        response.set_content(joined({R"({"id":)", json_string(id), R"(,"name":)", json_string(name), "}"}),
                             json_type);
    }

    // The picture's source, read now where it is a command line's that has not been.
    static pixhdr::Refusable<std::shared_ptr<const pixraw::Source>> source_of(Held& held)
    {
        // Held during the read, so that two first requests for one picture read the file once and
        // the second waits. Other pictures have their own mutex and are not held up.
        const std::lock_guard lock(held.mutex);
        if (!held.read) {
            pixhdr::Refusable<pixraw::Source> source = read_picture(held.path);
            held.read = true;
            if (source)
                held.source = std::make_shared<const pixraw::Source>(std::move(*source));
            else
                held.refusal = source.refusal();
        }
        if (!held.source)
            return held.refusal;
        return held.source;
    }

    // The conversion the request asks for: the last one again where nothing has changed.
    pixhdr::Refusable<std::shared_ptr<const Result>> convert(const httplib::Request& request, Held& held)
    {
        // Called before convert takes held.mutex: source_of locks the same mutex, which is not
        // recursive, and would deadlock.
        pixhdr::Refusable<std::shared_ptr<const pixraw::Source>> source = source_of(held);
        if (!source)
            return source.refusal();
        std::shared_ptr<const PaletteFile> palette;
        if (request.has_param("palette_id"))
            palette = store_.palette(request.get_param_value("palette_id"));
        const std::vector<std::string> arguments = pixraw_arguments(fields_of(request));
        pixhdr::Refusable<Options> read = read_options(arguments, palette.get());
        if (!read)
            return read.refusal();

        std::string key;
        // The line break keeps neighbouring arguments apart: --colors and 16 give
        // "--colors\n16\n". An uploaded palette adds its id, which stands for its contents, as a
        // stored palette is not changed.
        for (const std::string& argument : arguments)
            key += argument + '\n';
        key += palette ? request.get_param_value("palette_id") : std::string();
        const std::string scaling = scaling_key(read->line.scaling);
        std::shared_ptr<const pixraw::Source> scaled_source;
        {
            // Released before the slow work below, so two requests may convert one picture at the
            // same time. Each answers with its own result, and the one that finishes last stays in
            // the cache.
            const std::lock_guard lock(held.mutex);
            if (held.result && held.key == key)
                return held.result;
            // A change of colours or dithering alone leaves the scaling key as it was, and the
            // scaled source is used again.
            if (held.scaled && held.scaling_key == scaling)
                scaled_source = held.scaled;
        }
        if (!scaled_source) {
            pixhdr::Refusable<pixraw::Source> made = scaled(**source, *read, held.name);
            if (!made)
                return made.refusal();
            scaled_source = std::make_shared<const pixraw::Source>(std::move(*made));
        }
        pixhdr::Refusable<pixraw::Picture> picture = reduced(*scaled_source, *read);
        if (!picture)
            return picture.refusal();
        auto result = std::make_shared<const Result>(Result{std::move(*read), scaled_source, std::move(*picture)});
        // All four fields change under one lock, so no thread sees a key with another conversion's
        // result. A refusal has returned before this point and leaves the last good conversion
        // cached.
        const std::lock_guard lock(held.mutex);
        held.key = key;
        held.result = result;
        held.scaling_key = scaling;
        held.scaled = scaled_source;
        return std::shared_ptr<const Result>(result);
    }

    template <typename Answer>
    void with_result(const httplib::Request& request, httplib::Response& response, Answer answer)
    {
        // A request without the field asks for the id "", which no picture has, and gets the 404
        // too. The pointers held here and below keep the picture and result alive while answer
        // runs, even if an upload drops the picture meanwhile.
        const auto held = store_.picture(request.get_param_value("picture"));
        if (!held)
            return refuse(response, 404, "pixstudio: that picture is no longer held: pick it again");
        pixhdr::Refusable<std::shared_ptr<const Result>> result = convert(request, *held);
        if (!result)
            return refuse(response, 422, pixraw_line(result.refusal()));
        answer(*held, **result);
    }

    static void preview(const httplib::Request& request, const Held& held, const Result& result,
                        httplib::Response& response)
    {
        const pixraw::Picture& picture = result.picture;
        std::string dac;
        for (const pixraw::Colour& colour : picture.palette)
            for (const std::uint8_t channel : colour)
                dac += joined({dac.empty() ? "" : ",", std::to_string(vga_dac(channel))});
        const Fields fields = fields_of(request);
        // A missing target and an empty one both become "game", the latter further down.
        const std::string target = request.has_param("target") ? request.get_param_value("target") : "game";
        // The JSON's length in four bytes (most significant first), the JSON, then the pixels'
        // indices as they are: the page reads them with no decoding.
        const std::string json =
            joined({R"({"width":)", std::to_string(picture.width), R"(,"height":)", std::to_string(picture.height),
                    R"(,"dac":[)", dac, R"(],"command":)", json_string(command_line(held.name, fields)), R"(,"cmake":)",
                    json_string(cmake_line(target.empty() ? "game" : target, held.name, fields)), "}"});
        std::string body;
        body.reserve(4 + json.size() + picture.pixels.size());
        // A JSON text of 300 bytes (0x12c) gives the bytes 0, 0, 1 and 0x2c. The shift binds
        // tighter than the mask.
        for (const int shift : {24, 16, 8, 0})
            body += static_cast<char>(json.size() >> shift & 0xff);
        body += json;
        body.append(reinterpret_cast<const char*>(picture.pixels.data()), picture.pixels.size());  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast): bytes as bytes
        response.set_content(body, "application/octet-stream");
    }

    // The DAC takes 6 bits a channel, so the two lowest are dropped: 255 gives 63, 200 gives 50
    // and 3 gives 0.
    static int vga_dac(std::uint8_t byte) { return byte >> 2; }

    static void figures(const Result& result, httplib::Response& response)
    {
        // Compared with the scaled source and not the picture as read, because figures_of needs
        // both in the same size.
        const Figures figures = figures_of(*result.scaled, result.picture, result.options.settings);
        std::string uses;
        for (const std::size_t count : figures.uses)
            uses += joined({uses.empty() ? "" : ",", std::to_string(count)});
        // psnr has no value where every pixel is exact, and JSON has no infinity, so the page gets
        // null.
        response.set_content(joined({R"({"colours_used":)", std::to_string(figures.colours_used), R"(,"uses":[)", uses,
                                     R"(],"psnr":)", figures.psnr ? number(*figures.psnr) : std::string("null"),
                                     R"(,"delta_e":)", number(figures.mean_delta_e), R"(,"compared":)",
                                     std::to_string(figures.compared), R"(,"program_bytes":)",
                                     std::to_string(figures.program_bytes), "}"}),
                             json_type);
    }

    // The picture that was reduced, as RGBA bytes, its size in two headers.
    static void original(const Result& result, httplib::Response& response)
    {
        const pixraw::Source& source = *result.scaled;
        response.set_header("X-Width", std::to_string(source.width));
        response.set_header("X-Height", std::to_string(source.height));
        response.set_content(reinterpret_cast<const char*>(source.rgba.data()), source.rgba.size(),  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast): bytes as bytes
                             "application/octet-stream");
    }

    static void download(const httplib::Request& request, const Held& held, const Result& result,
                         httplib::Response& response)
    {
        const std::string stem = std::filesystem::path(held.name).stem().string();
        const std::string kind = request.matches[1];
        std::string name;
        if (kind == "raw") {
            name = stem + ".raw";
            const std::vector<std::uint8_t> bytes = raw_file(result.picture);
            response.set_content(reinterpret_cast<const char*>(bytes.data()), bytes.size(), "application/octet-stream");  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast): bytes as bytes
        } else if (kind == "header") {
            name = stem + ".h";
            response.set_content(header_file(result.picture), "application/octet-stream");
        } else {
            // Any format but "gpl", a missing one included, gives a .pal name.
            name = stem + (request.get_param_value("format") == "gpl" ? ".gpl" : ".pal");
            response.set_content(palette_file(result.picture, name), "application/octet-stream");
        }
        // A double quote or backslash would end or alter the quoted file name in the header:
        // a"b.raw is offered as a_b.raw.
        std::string quoted;
        for (const char c : name)
            quoted += c == '"' || c == '\\' ? '_' : c;
        response.set_header("Content-Disposition", "attachment; filename=\"" + quoted + "\"");
    }

    Store store_;
};

}  // namespace

bool allowed_host(std::string_view host)
{
    std::string name;
    if (host.starts_with('[')) {
        const std::size_t end = host.find(']');
        if (end == std::string_view::npos)
            return false;
        const std::string_view rest = host.substr(end + 1);
        // After the bracket only a port may follow, so "[::1]x" is refused.
        if (!rest.empty() && !rest.starts_with(':'))
            return false;
        name = std::string(host.substr(1, end - 1));
        std::array<unsigned char, 16> address{};
        return inet_pton(AF_INET6, name.c_str(), address.data()) == 1;
    }
    name = std::string(host.substr(0, host.find(':')));
    // Nine is the length of "localhost". Host names ignore case, so LocalHost passes.
    if (name.size() == 9) {
        std::string lower = name;
        for (char& c : lower)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (lower == "localhost")
            return true;
    }
    std::array<unsigned char, 4> address{};
    return inet_pton(AF_INET, name.c_str(), address.data()) == 1;
}

void serve(httplib::Server& server, const std::vector<std::string>& pictures)
{
    auto studio = std::make_shared<Studio>(pictures);
    studio->routes(server);
    // The handler does not use studio, but its copy of the pointer is what keeps the Studio alive
    // after serve returns: the routes hold only a bare this. Without the capture they would point
    // to a destroyed object. Being a pre-routing handler, it turns a foreign Host away before any
    // route runs.
    server.set_pre_routing_handler([studio](const httplib::Request& request, httplib::Response& response) {
        if (allowed_host(request.get_header_value("Host")))
            return httplib::Server::HandlerResponse::Unhandled;
        response.status = 403;
        response.set_content("pixstudio answers only requests to localhost or to an address of this machine\n",
                             "text/plain; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
    });
    // An answer goes out as soon as it is written: with Nagle's algorithm, the body would
    // wait for the acknowledgement of the headers (40 ms on a kept-alive connection).
    server.set_tcp_nodelay(true);
    server.set_payload_max_length(most_upload_bytes);
    // Runs for error responses. Those that already have a body, from refuse or from the host
    // check, keep it; an empty one, such as for an unknown path, gets the plain text.
    server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.status == 413)
            refuse(response, 413, joined({"pixstudio: the file is larger than the ", std::to_string(most_upload_bytes >> 20),
                                          " MiB that an upload may have"}));
        else if (response.body.empty())
            response.set_content("pixstudio: no such page\n", "text/plain; charset=utf-8");
    });
    server.set_post_routing_handler([](const httplib::Request&, httplib::Response& response) {
        response.set_header("X-Content-Type-Options", "nosniff");
        // The page may load scripts and styles from this server only, and inline ones do not run;
        // images may also come from data: and blob: URLs.
        response.set_header("Content-Security-Policy", "default-src 'self'; img-src 'self' data: blob:");
    });
}

}  // namespace studio
