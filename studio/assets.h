// The page's files (HTML, CSS, JavaScript), compiled into pixstudio by embed_assets.
#pragma once

#include <string_view>
#include <vector>

namespace studio {

struct Asset {
    std::string_view path;  // what a browser asks for: "/", "/studio.js"
    std::string_view body;
};

const std::vector<Asset>& assets();

}  // namespace studio
