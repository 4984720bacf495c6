#pragma once

// What the program itself may ask of the libraries bound on first use
// (LazyLibraryFunctions.h): whether one can be had, before a feature that needs it starts.
// A library that cannot be opened, or that lacks a function the framework calls, never
// ends the process: a feature asks here first and refuses itself with the reason, and a
// call that reaches the library anyway gets the library's own answer for a failure (no
// handle, an error code), after one line on the standard error.

#include "LazyLibraryFunctions.h"

#include <string>

namespace LazyLibraries
{
enum class Library
{
   #define ZW6_LAZY_LIBRARY_ENUM(key) key,
    ZW6_LAZY_LIBRARIES (ZW6_LAZY_LIBRARY_ENUM)
   #undef ZW6_LAZY_LIBRARY_ENUM
};

/** Binds the library now when it is not bound yet. Empty when it is usable; otherwise why
    not, as the loader put it (the file, and what was missing). A library that could not be
    bound is not tried again in the life of the process. Any thread but the audio thread:
    the first call may open the library and its dependencies from the disk. */
std::string whyUnusable (Library library);

/** The file the library is opened by (its run-time name, such as libcurl-gnutls.so.4). */
const char* fileName (Library library);

/** Whether the library is in use already; never binds it. */
bool isBound (Library library);
} // namespace LazyLibraries
