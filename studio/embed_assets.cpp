// embed_assets: writes a C++ source that holds the page's files, so that pixstudio serves
// them from memory with nothing to find at run time.
//
//   embed_assets <output.cpp> <path> <file> [<path> <file> ...]
//
// Each <path> is what a browser asks for ("/", "/studio.js"); the source defines
// studio::assets (assets.h) with each file's bytes.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 4 || argc % 2 != 0) {
        static_cast<void>(std::fputs("usage: embed_assets <output.cpp> <path> <file> [<path> <file> ...]\n", stderr));
        return 1;
    }
    std::ostringstream text;
    text << "// Made by embed_assets from the page's files: edit those, not this.\n"
            "#include \"assets.h\"\n\nnamespace studio {\n\nnamespace {\n\n";
    for (int i = 2; i < argc; i += 2) {
        std::ifstream in(argv[i + 1], std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            static_cast<void>(std::fprintf(stderr, "embed_assets: cannot read %s\n", argv[i + 1]));
            return 1;
        }
        text << "const char file" << i / 2 << "[] = {";
        for (std::size_t b = 0; b < bytes.size(); ++b)
            text << (b % 16 == 0 ? "\n    " : " ") << static_cast<int>(static_cast<signed char>(bytes[b])) << ",";
        text << "\n    0};\n\n";
    }
    text << "}  // namespace\n\nconst std::vector<Asset>& assets()\n{\n    static const std::vector<Asset> all = {\n";
    for (int i = 2; i < argc; i += 2)
        text << "        {\"" << argv[i] << "\", std::string_view(file" << i / 2 << ", sizeof file" << i / 2
             << " - 1)},\n";
    text << "    };\n    return all;\n}\n\n}  // namespace studio\n";

    // Written whole, or not at all: the build makes it again.
    const std::string output = argv[1];
    const std::string temporary = output + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text.str();
        if (!out.flush()) {
            static_cast<void>(std::fprintf(stderr, "embed_assets: cannot write %s\n", temporary.c_str()));
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        static_cast<void>(std::fprintf(stderr, "embed_assets: cannot write %s\n", output.c_str()));
        return 1;
    }
    return 0;
}
