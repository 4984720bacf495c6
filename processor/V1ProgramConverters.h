#pragma once

#include <juce_core/juce_core.h>

/** Conversions between first-generation program and bank files and this system's
    program XML. They touch no file and no parameter. */

/** A 6696-byte first-generation program from a program document (the first Program
    child of its root, whatever the root's tag); no bytes when there is none. */
juce::MemoryBlock convertProgramXmlToV1 (const juce::String& programDocument);

/** A 128-block first-generation bank (857,088 bytes) from a bank document: its first
    128 programs, the remaining blocks all zero. */
juce::MemoryBlock convertBankXmlToV1 (const juce::String& bankDocument);

/** A root "ZW6II" holding one Program with all 147 parameters (defaults where the block
    has no value); nullptr when the block's magic does not match. */
std::unique_ptr<juce::XmlElement> convertV1ProgramToXml (const void* data, size_t numBytes, int programId);

/** A bank document from a first-generation bank, or "ERROR: SIZE" / "ERROR: ID". */
juce::String convertV1BankToXml (const void* data, size_t numBytes);
