#pragma once

#include <expat.h>

#include <string>

/** Why a strict XML parser of another project (expat) refuses the bytes as a whole
    document, as other XML tools read what the program exports; empty when it reads them. */
inline std::string strictXmlRefusal (const void* bytes, size_t numBytes)
{
    auto* parser = XML_ParserCreate (nullptr);
    const auto status = XML_Parse (parser, static_cast<const char*> (bytes), (int) numBytes, 1);
    std::string refusal;
    if (status != XML_STATUS_OK)
        refusal = std::string (XML_ErrorString (XML_GetErrorCode (parser))) + " at line "
                  + std::to_string (XML_GetCurrentLineNumber (parser)) + ", column "
                  + std::to_string (XML_GetCurrentColumnNumber (parser));
    XML_ParserFree (parser);
    return refusal;
}
