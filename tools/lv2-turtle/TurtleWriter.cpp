// Writes the LV2 bundle's description (manifest.ttl, dsp.ttl, ui.ttl) beside the built
// plug-in library, as part of the build. The framework's LV2 client does the writing
// itself, from an instance of the processor made for it; this program loads the library
// and asks for that, as the framework's own helper does, but first points the home folder
// at an empty temporary one: the processor reads and writes the settings folder when it
// is made, so the builder's own settings would otherwise go into the description (the
// names of its programs, the values of its first program) and the build would write into
// the builder's home.
//
// What the organ uses of a host that the framework's description leaves out is then
// declared here: the host's log (log:log), where every report of the organ goes too when
// the host offers one. It is optional: a host without a log loads the organ all the same.
//
//   zw6_lv2_turtle_writer LIBRARY

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace
{
// The head of the LV2 descriptor as far as this program reads it; the layout is fixed by
// the LV2 standard.
struct Descriptor
{
    const char* uri;
    const void* slots[6];
    const void* (*extensionData) (const char* uri);
};

// The framework's extension through which its client writes the description.
struct RecallFeature
{
    int (*doRecall) (const char* libraryPath);
};

constexpr const char* recallUri = "https://lv2-extensions.juce.com/turtle_recall";

/** A new empty folder under the system's temporary folder, removed when done. */
struct TemporaryHome
{
    TemporaryHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zw6-lv2-turtle-XXXXXX").string();
        if (mkdtemp (pattern.data()) != nullptr)
            path = pattern;
    }

    ~TemporaryHome()
    {
        std::error_code ignored;
        if (! path.empty())
            std::filesystem::remove_all (path, ignored);
    }

    std::filesystem::path path;
};
/** Adds to the plug-in's description the features it uses when a host offers them and
    that the framework does not declare: a statement of its own about the plug-in, after
    the framework's. */
int declareOptionalFeatures (const std::filesystem::path& description, const char* pluginUri)
{
    if (pluginUri == nullptr || ! std::filesystem::is_regular_file (description))
    {
        std::fprintf (stderr, "%s was not written\n", description.c_str());
        return 1;
    }

    std::ofstream out (description, std::ios::app);
    out << "\n<" << pluginUri << ">\n"
           "\tlv2:optionalFeature <http://lv2plug.in/ns/ext/log#log> .\n";
    out.close();
    if (! out)
    {
        std::fprintf (stderr, "could not add to %s\n", description.c_str());
        return 1;
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s LIBRARY\n", argv[0]);
        return 1;
    }

    const auto library = std::filesystem::absolute (argv[1]).string();

    TemporaryHome home;
    if (home.path.empty())
    {
        std::fprintf (stderr, "could not make a temporary home folder\n");
        return 1;
    }

    setenv ("HOME", home.path.c_str(), 1);
    for (const char* variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        unsetenv (variable);

    void* handle = dlopen (library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        std::fprintf (stderr, "%s\n", dlerror());
        return 1;
    }

    using GetDescriptor = const Descriptor* (*) (std::uint32_t);
    const auto getDescriptor = reinterpret_cast<GetDescriptor> (dlsym (handle, "lv2_descriptor"));
    const auto* descriptor = getDescriptor != nullptr ? getDescriptor (0) : nullptr;
    const auto* recall = descriptor != nullptr && descriptor->extensionData != nullptr
                           ? static_cast<const RecallFeature*> (descriptor->extensionData (recallUri))
                           : nullptr;
    if (recall == nullptr || recall->doRecall == nullptr)
    {
        std::fprintf (stderr, "%s does not write its own LV2 description\n", library.c_str());
        return 1;
    }

    // The library stays loaded until the program ends: the instance it made may leave
    // threads behind that run its code until then.
    if (const int failed = recall->doRecall (library.c_str()); failed != 0)
        return failed;

    return declareOptionalFeatures (std::filesystem::path (library).parent_path() / "dsp.ttl", descriptor->uri);
}
