// Libraries bound on first use. The plug-in and the programs that host it link this in
// place of the libraries in LazyLibraryFunctions.h, so that loading the organ into a host
// that only renders maps none of them: each function the framework calls is defined here
// as a jump through a slot. The slot first leads to a stub that opens the function's
// library, points the slot of every function of that library at the library's own, and
// goes on into the function asked for with its arguments untouched; from then on the
// jump goes straight to the library.
//
// Binding a whole library at once keeps the audio thread out of the loader: a library's
// first call is always one that opens something (a file, a decoder, a device, a window's
// font), made on the thread that opens it, never a read or a render of what is open.
//
// The functions defined here are hidden: a host that has the same libraries of its own
// keeps them, and the opening finds the copy already in the process.
//
// A library that cannot be opened, or a stand-in of its name without its functions,
// ends nothing: its slots lead on to the library's own answer for a failure
// (refusalFor), and the features ask whyUnusable first to refuse themselves with a
// message (LazyLibraries.h).
//
// x86-64 System V only: arguments in rdi, rsi, rdx, rcx, r8, r9 and xmm0-xmm7, the number
// of vector registers of a variadic call in al, r11 free to use.

#include "LazyLibraries.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>

#if ! defined (__x86_64__) || ! defined (__linux__)
 #error "The lazily bound libraries are written for x86-64 Linux"
#endif

#define ZW6_LAZY_TEXT(key, name) \
    ".globl " #name "\n" \
    ".hidden " #name "\n" \
    ".type " #name ", @function\n" \
    ".p2align 4\n" \
    #name ":\n" \
    "    jmp *zw6_lazy_slot_" #name "(%rip)\n" \
    ".size " #name ", . - " #name "\n" \
    "zw6_lazy_stub_" #name ":\n" \
    "    leaq zw6_lazy_slot_" #name "(%rip), %r11\n" \
    "    jmp zw6_lazy_bind\n"

#define ZW6_LAZY_SLOT(key, name) \
    ".globl zw6_lazy_slot_" #name "\n" \
    ".hidden zw6_lazy_slot_" #name "\n" \
    "zw6_lazy_slot_" #name ":\n" \
    "    .quad zw6_lazy_stub_" #name "\n"

// Every stub ends here with the address of its slot in r11. The registers that may carry
// arguments are kept across the binding (7 pushes after the caller's return address leave
// the stack on a 16-byte boundary for the call), then the function asked for is entered
// as if it had been called directly.
asm (".pushsection .text\n"
     ZW6_LAZY_FUNCTIONS (ZW6_LAZY_TEXT)
     ".p2align 4\n"
     "zw6_lazy_bind:\n"
     "    pushq %rdi\n"
     "    pushq %rsi\n"
     "    pushq %rdx\n"
     "    pushq %rcx\n"
     "    pushq %r8\n"
     "    pushq %r9\n"
     "    pushq %rax\n"
     "    subq $128, %rsp\n"
     "    movdqu %xmm0, 0(%rsp)\n"
     "    movdqu %xmm1, 16(%rsp)\n"
     "    movdqu %xmm2, 32(%rsp)\n"
     "    movdqu %xmm3, 48(%rsp)\n"
     "    movdqu %xmm4, 64(%rsp)\n"
     "    movdqu %xmm5, 80(%rsp)\n"
     "    movdqu %xmm6, 96(%rsp)\n"
     "    movdqu %xmm7, 112(%rsp)\n"
     "    movq %r11, %rdi\n"
     "    call zw6_lazy_resolve\n"
     "    movq %rax, %r11\n"
     "    movdqu 0(%rsp), %xmm0\n"
     "    movdqu 16(%rsp), %xmm1\n"
     "    movdqu 32(%rsp), %xmm2\n"
     "    movdqu 48(%rsp), %xmm3\n"
     "    movdqu 64(%rsp), %xmm4\n"
     "    movdqu 80(%rsp), %xmm5\n"
     "    movdqu 96(%rsp), %xmm6\n"
     "    movdqu 112(%rsp), %xmm7\n"
     "    addq $128, %rsp\n"
     "    popq %rax\n"
     "    popq %r9\n"
     "    popq %r8\n"
     "    popq %rcx\n"
     "    popq %rdx\n"
     "    popq %rsi\n"
     "    popq %rdi\n"
     "    jmp *%r11\n"
     ".popsection\n"
     ".pushsection .data\n"
     ".p2align 3\n"
     ZW6_LAZY_FUNCTIONS (ZW6_LAZY_SLOT)
     ".popsection\n");

namespace
{
using LazyLibraries::Library;
constexpr int libraryCount = 0
   #define ZW6_LAZY_COUNT(key) + 1
    ZW6_LAZY_LIBRARIES (ZW6_LAZY_COUNT)
   #undef ZW6_LAZY_COUNT
    ;

const char* const fileNames[] =
{
   #define ZW6_LAZY_FILE(key) ZW6_LAZY_SONAME_##key,
    ZW6_LAZY_LIBRARIES (ZW6_LAZY_FILE)
   #undef ZW6_LAZY_FILE
};

#define ZW6_LAZY_DECLARE(key, name) extern "C" __attribute__ ((visibility ("hidden"))) void* zw6_lazy_slot_##name;
ZW6_LAZY_FUNCTIONS (ZW6_LAZY_DECLARE)
#undef ZW6_LAZY_DECLARE

struct Function
{
    void** slot;
    const char* name;
    Library library;
};

const Function functions[] =
{
   #define ZW6_LAZY_ROW(key, name) { &zw6_lazy_slot_##name, #name, Library::key },
    ZW6_LAZY_FUNCTIONS (ZW6_LAZY_ROW)
   #undef ZW6_LAZY_ROW
};

constexpr int functionCount = (int) (sizeof (functions) / sizeof (functions[0]));

std::mutex bindingLock;
void* handles[libraryCount] {};
bool refused[libraryCount] {};
std::string reasons[libraryCount];

//==============================================================================
// What a function of a library that could not be bound answers, in the library's own
// words for a failure, so that the caller takes the road it takes when the library
// itself fails: no handle, an error code, no device. They are entered with the caller's
// arguments in place and return straight to the caller, which suits any of the
// functions' signatures (integer and pointer results, plain and variadic arguments).
extern "C" __attribute__ ((visibility ("hidden"))) long zw6_lazy_refuse_with_nothing() { return 0; }
extern "C" __attribute__ ((visibility ("hidden"))) long zw6_lazy_refuse_with_failure() { return 1; }
extern "C" __attribute__ ((visibility ("hidden"))) long zw6_lazy_refuse_with_minus_one() { return -1; }
extern "C" __attribute__ ((visibility ("hidden"))) long zw6_lazy_refuse_with_no_device() { return -ENODEV; }
extern "C" __attribute__ ((visibility ("hidden"))) const char* zw6_lazy_refuse_with_empty_text() { return ""; }
extern "C" __attribute__ ((visibility ("hidden"))) const char* zw6_lazy_refuse_with_error_text() { return "the sound library could not be opened"; }

bool endsWith (const char* text, const char* end)
{
    const auto length = std::strlen (text), endLength = std::strlen (end);
    return length >= endLength && std::strcmp (text + length - endLength, end) == 0;
}

bool named (const Function& f, std::initializer_list<const char*> names)
{
    for (const auto* n : names)
        if (std::strcmp (f.name, n) == 0)
            return true;
    return false;
}

void* refusalFor (const Function& f)
{
    switch (f.library)
    {
        // A handle that is not made: the framework's callers stop there.
        case Library::curl:
        case Library::flac:
        case Library::png:
        case Library::jpeg:
            break;

        // A face that is not made and a glyph that is not loaded: nothing is read from
        // either.
        case Library::freetype:
            if (named (f, { "FT_Init_FreeType", "FT_New_Face", "FT_New_Memory_Face", "FT_Load_Glyph", "FT_Get_Kerning" }))
                return (void*) &zw6_lazy_refuse_with_failure;
            break;

        // An opening that fails (OV_FALSE); the results that are pointers are none.
        case Library::vorbis:
        case Library::vorbisenc:
        case Library::vorbisfile:
        case Library::ogg:
            if (named (f, { "ov_info", "ov_comment", "vorbis_comment_query", "vorbis_analysis_buffer" }))
                break;
            return (void*) &zw6_lazy_refuse_with_minus_one;

        // No device; sizes of nothing, names that are empty, and a text for an error.
        case Library::alsa:
            if (endsWith (f.name, "_sizeof") || std::strcmp (f.name, "snd_device_name_get_hint") == 0)
                break;
            if (std::strcmp (f.name, "snd_strerror") == 0)
                return (void*) &zw6_lazy_refuse_with_error_text;
            if (endsWith (f.name, "_get_name") || endsWith (f.name, "_get_id") || endsWith (f.name, "_get_subdevice_name"))
                return (void*) &zw6_lazy_refuse_with_empty_text;
            return (void*) &zw6_lazy_refuse_with_no_device;
    }
    return (void*) &zw6_lazy_refuse_with_nothing;
}

//==============================================================================
/** Binds the library, or finds why it cannot be; with bindingLock held. Every function
    must be found before any slot leads into the library: a stand-in of the same name
    without the functions is refused whole. */
bool bind (Library library)
{
    const auto index = (int) library;
    if (handles[index] != nullptr)
        return true;
    if (refused[index])
        return false;

    const char* file = fileNames[index];
    void* addresses[functionCount] {};
    std::string why;

    void* handle = dlopen (file, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        const char* reason = dlerror();
        why = std::string (file) + " could not be opened: " + (reason != nullptr ? reason : "not found");
    }
    else
    {
        for (int i = 0; i < functionCount && why.empty(); ++i)
        {
            if (functions[i].library != library)
                continue;
            addresses[i] = dlsym (handle, functions[i].name);
            if (addresses[i] == nullptr)
                why = std::string (file) + " lacks " + functions[i].name;
        }
    }

    if (! why.empty())
    {
        // The library stays loaded when it opened: a library's destructors may not
        // expect to run while a copy of another of its versions is in use.
        refused[index] = true;
        reasons[index] = why;
        std::fprintf (stderr, "ZW6-II: %s; what needs it is refused.\n", why.c_str());
        std::fflush (stderr);
        return false;
    }

    for (int i = 0; i < functionCount; ++i)
        if (functions[i].library == library)
            __atomic_store_n (functions[i].slot, addresses[i], __ATOMIC_RELEASE);
    __atomic_store_n (&handles[index], handle, __ATOMIC_RELEASE);
    return true;
}
} // namespace

extern "C" __attribute__ ((visibility ("hidden"), used)) void* zw6_lazy_resolve (void** slot)
{
    for (const auto& f : functions)
    {
        if (f.slot != slot)
            continue;
        const std::lock_guard<std::mutex> guard (bindingLock);
        if (! bind (f.library))
            return refusalFor (f);
        return __atomic_load_n (slot, __ATOMIC_ACQUIRE);
    }
    // Every stub passes its own slot.
    std::abort();
}

namespace LazyLibraries
{
std::string whyUnusable (Library library)
{
    const std::lock_guard<std::mutex> guard (bindingLock);
    return bind (library) ? std::string() : reasons[(int) library];
}

const char* fileName (Library library)
{
    return fileNames[(int) library];
}

bool isBound (Library library)
{
    return __atomic_load_n (&handles[(int) library], __ATOMIC_ACQUIRE) != nullptr;
}
} // namespace LazyLibraries
