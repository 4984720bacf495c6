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
// x86-64 System V only: arguments in rdi, rsi, rdx, rcx, r8, r9 and xmm0-xmm7, the number
// of vector registers of a variadic call in al, r11 free to use.

#include "LazyLibraryFunctions.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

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
enum class Library
{
   #define ZW6_LAZY_ENUM(key) key,
    ZW6_LAZY_LIBRARIES (ZW6_LAZY_ENUM)
   #undef ZW6_LAZY_ENUM
    count
};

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

std::mutex bindingLock;
void* handles[(int) Library::count] {};

[[noreturn]] void fail (const char* what, const char* name, const char* file)
{
    // The library was there when the plug-in was built and is part of what its package
    // needs; without it the feature that asked cannot run, and a function that was never
    // found cannot be called.
    const char* reason = dlerror();
    std::fprintf (stderr, "ZW6-II: %s %s of %s: %s\n", what, name, file, reason != nullptr ? reason : "not found");
    std::fflush (stderr);
    std::abort();
}

void bind (Library library)
{
    const auto index = (int) library;
    if (handles[index] != nullptr)
        return;

    const char* file = fileNames[index];
    void* handle = dlopen (file, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        fail ("could not open", "the library", file);

    for (const auto& f : functions)
    {
        if (f.library != library)
            continue;
        void* address = dlsym (handle, f.name);
        if (address == nullptr)
            fail ("could not find", f.name, file);
        __atomic_store_n (f.slot, address, __ATOMIC_RELEASE);
    }
    handles[index] = handle;
}
} // namespace

extern "C" __attribute__ ((visibility ("hidden"), used)) void* zw6_lazy_resolve (void** slot)
{
    for (const auto& f : functions)
    {
        if (f.slot != slot)
            continue;
        const std::lock_guard<std::mutex> guard (bindingLock);
        bind (f.library);
        return __atomic_load_n (slot, __ATOMIC_ACQUIRE);
    }
    std::abort();
}
