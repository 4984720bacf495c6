// Put in front of a host (LD_PRELOAD), this library writes every name look-up the host
// process makes, one line each, to the file ZW6_NAME_LOOKUP_LOG names, and then makes the
// look-up. Copied under the network library's file name, it also stands in for a network
// library that lacks every one of that library's functions.

#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace
{
void note (const char* function, const char* name)
{
    const char* log = std::getenv ("ZW6_NAME_LOOKUP_LOG");
    if (log == nullptr || *log == 0)
        return;
    const int fd = open (log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    char line[512];
    const int length = std::snprintf (line, sizeof (line), "%s %s\n", function, name != nullptr ? name : "(none)");
    if (length > 0)
        (void) ! write (fd, line, (size_t) length < sizeof (line) ? (size_t) length : sizeof (line) - 1);
    close (fd);
}

template <typename Function>
Function next (Function, const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
} // namespace

extern "C"
{
__attribute__ ((visibility ("default"))) int getaddrinfo (const char* node, const char* service, const addrinfo* hints, addrinfo** result)
{
    note ("getaddrinfo", node);
    static const auto real = next (&getaddrinfo, "getaddrinfo");
    return real != nullptr ? real (node, service, hints, result) : EAI_FAIL;
}

__attribute__ ((visibility ("default"))) hostent* gethostbyname (const char* name)
{
    note ("gethostbyname", name);
    static const auto real = next (&gethostbyname, "gethostbyname");
    return real != nullptr ? real (name) : nullptr;
}

__attribute__ ((visibility ("default"))) hostent* gethostbyname2 (const char* name, int family)
{
    note ("gethostbyname2", name);
    static const auto real = next (&gethostbyname2, "gethostbyname2");
    return real != nullptr ? real (name, family) : nullptr;
}

__attribute__ ((visibility ("default"))) int gethostbyname_r (const char* name, hostent* entry, char* buffer, size_t length, hostent** result, int* error)
{
    note ("gethostbyname_r", name);
    static const auto real = next (&gethostbyname_r, "gethostbyname_r");
    return real != nullptr ? real (name, entry, buffer, length, result, error) : -1;
}

__attribute__ ((visibility ("default"))) int gethostbyname2_r (const char* name, int family, hostent* entry, char* buffer, size_t length, hostent** result, int* error)
{
    note ("gethostbyname2_r", name);
    static const auto real = next (&gethostbyname2_r, "gethostbyname2_r");
    return real != nullptr ? real (name, family, entry, buffer, length, result, error) : -1;
}
}
