// Build-time generator of the embedded-resource table.
//
//   zw6_embed_resources <namespace> <out.cpp> <out.h> <file>...
//
// Writes one C++ source holding every file's bytes (each followed by one zero byte that
// is not counted in its size), the named constants, and a table sorted by the hash of
// each resource name, which EmbeddedResources::lookupIn searches. Plain C++ with no
// framework, since it runs before anything else is built.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::string resourceNameFor (const std::string& path)
{
    auto slash = path.find_last_of ('/');
    auto fileName = slash == std::string::npos ? path : path.substr (slash + 1);
    std::string name;
    for (char c : fileName)
    {
        if (c == '-')
            continue;
        name += (c == '.' ? '_' : c);
    }
    return name;
}

uint32_t hashOf (const std::string& name)
{
    uint32_t h = 0;
    for (char c : name)
        h = h * 31u + (uint32_t) (int32_t) (signed char) c;
    return h;
}

bool isIdentifier (const std::string& s)
{
    if (s.empty() || (s[0] >= '0' && s[0] <= '9'))
        return false;
    return std::all_of (s.begin(), s.end(), [] (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

struct Resource
{
    std::string name, path;
    std::vector<unsigned char> bytes;
    uint32_t hash = 0;
};

bool writeIfChanged (const std::string& path, const std::string& text)
{
    {
        std::ifstream in (path, std::ios::binary);
        if (in)
        {
            std::string old ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
            if (old == text)
                return true;
        }
    }
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out << text;
    return (bool) out;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 4)
    {
        std::cerr << "usage: zw6_embed_resources <namespace> <out.cpp> <out.h> <file>...\n";
        return 2;
    }

    const std::string ns = argv[1], outCpp = argv[2], outH = argv[3];
    std::vector<Resource> resources;
    std::map<std::string, std::string> seen;

    for (int i = 4; i < argc; ++i)
    {
        Resource r;
        r.path = argv[i];
        r.name = resourceNameFor (r.path);

        if (! isIdentifier (r.name))
        {
            std::cerr << "resource name is not an identifier: " << r.name << " (" << r.path << ")\n";
            return 1;
        }
        if (seen.count (r.name) != 0)
        {
            std::cerr << "two files give the resource name " << r.name << ": " << seen[r.name] << " and " << r.path << "\n";
            return 1;
        }
        seen[r.name] = r.path;

        std::ifstream in (r.path, std::ios::binary);
        if (! in)
        {
            std::cerr << "cannot read " << r.path << "\n";
            return 1;
        }
        r.bytes.assign (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
        r.hash = hashOf (r.name);
        resources.push_back (std::move (r));
    }

    std::sort (resources.begin(), resources.end(), [] (const Resource& a, const Resource& b)
    {
        return a.hash != b.hash ? a.hash < b.hash : a.name < b.name;
    });

    std::ostringstream h;
    h << "// Generated at build time from the resource files. Do not edit.\n#pragma once\n\n"
      << "#include \"resources/EmbeddedResources.h\"\n\nnamespace " << ns << "\n{\n"
      << "    extern const EmbeddedResources::Table table;\n\n";
    for (auto& r : resources)
        h << "    extern const char* const " << r.name << ";\n"
          << "    constexpr int " << r.name << "Size = " << r.bytes.size() << ";\n";
    h << "}\n";

    std::ostringstream c;
    c << "// Generated at build time from the resource files. Do not edit.\n"
      << "#include \"" << outH.substr (outH.find_last_of ('/') + 1) << "\"\n\nnamespace " << ns << "\n{\nnamespace\n{\n";
    for (size_t i = 0; i < resources.size(); ++i)
    {
        auto& r = resources[i];
        c << "alignas (8) const unsigned char data" << i << "[] = {";
        for (size_t b = 0; b < r.bytes.size(); ++b)
        {
            if (b % 24 == 0)
                c << "\n";
            c << (unsigned) r.bytes[b] << ",";
        }
        c << "0 };\n";
    }
    c << "\nconst EmbeddedResources::Entry entries[] = {\n";
    for (size_t i = 0; i < resources.size(); ++i)
    {
        auto& r = resources[i];
        c << "    { \"" << r.name << "\", " << r.hash << "u, reinterpret_cast<const char*> (data" << i << "), "
          << r.bytes.size() << " },\n";
    }
    if (resources.empty())
        c << "    { \"\", 0u, nullptr, 0 },\n";
    c << "};\n} // namespace\n\n";
    for (size_t i = 0; i < resources.size(); ++i)
        c << "const char* const " << resources[i].name << " = reinterpret_cast<const char*> (data" << i << ");\n";
    c << "\nconst EmbeddedResources::Table table { entries, " << resources.size() << " };\n}\n";

    if (! writeIfChanged (outCpp, c.str()) || ! writeIfChanged (outH, h.str()))
    {
        std::cerr << "cannot write the generated files\n";
        return 1;
    }
    return 0;
}
