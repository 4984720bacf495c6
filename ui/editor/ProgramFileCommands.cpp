/*
 * Runs the program menu's import and export commands against a ProgramBank and reports each result
 * as a CommandOutcome. Programs and banks in the current format are XML text; first-generation
 * files are bytes that the V1 converters turn into and out of that text. Each first-generation
 * import ends in the same bank calls as its current-format counterpart: importProgramText or
 * importBankFile. Successful imports return a self-closing message and mark what changed,
 * bankReplaced or importedProgramName, for the editor to act on; failures return an error dialog.
 * Unsuitable files are refused through CommandFiles or UserFiles before the bank sees their
 * content.
 */
#include "ui/editor/ProgramFileCommands.h"

#include "processor/ProgramBank.h"
#include "processor/ProgramXml.h"
#include "processor/V1ProgramConverters.h"
#include "core/files/UserFiles.h"
#include "ui/editor/CommandFiles.h"
#include "widgets/QvoDialogWindow.h"

namespace ProgramFileCommands
{
namespace
{
CommandOutcome bankImported (const juce::String& text)
{
    auto outcome = CommandOutcome::dialog (QvoDialogWindow::selfClosingMessage, "BANK IMPORTED!", text);
    // bankReplaced tells the caller that the whole bank changed, beyond the message it shows.
    outcome.bankReplaced = true;
    return outcome;
}

CommandOutcome notABank()
{
    return CommandOutcome::dialog (QvoDialogWindow::error, "FILE ERROR",
                                   "The file you've selected doesn't contain a valid Program Bank.");
}

/** Writes the text, or says that the export failed; an empty text is a failure too. */
CommandOutcome exportText (const juce::String& text, const juce::File& file)
{
    // The empty check comes first, so an empty text never reaches writeText and no empty file is
    // written.
    if (text.isEmpty() || ! CommandFiles::writeText (file, text))
        return exportError();
    return CommandOutcome::nothing();
}

/** Writes first-generation bytes. A conversion that gives nothing is told like a failed
    write: the user asked for a file and none was written. */
CommandOutcome exportBytes (const juce::MemoryBlock& bytes, const juce::File& file)
{
    // An empty block is checked first, so a failed conversion writes no file.
    if (bytes.isEmpty() || ! CommandFiles::writeBinary (file, bytes))
        return exportError();
    return CommandOutcome::nothing();
}
}

CommandOutcome exportError()
{
    return CommandOutcome::dialog (QvoDialogWindow::error, "ERROR!", "There was an error while exporting the file.");
}

CommandOutcome refusedFile (const juce::File& file, const juce::String& problem)
{
    // For example, "song.xml" with the problem "is too large" reads "The file you've selected
    // (song.xml) is too large and was not read."
    return CommandOutcome::dialog (QvoDialogWindow::error, "FILE ERROR",
                                   "The file you've selected (" + file.getFileName() + ") " + problem
                                   + " and was not read.");
}

CommandOutcome importProgramText (ProgramBank& bank, const juce::String& document)
{
    // An empty document is never passed to the bank; an empty name from either branch means the
    // import failed.
    const auto name = document.isNotEmpty() ? bank.importProgramXml (document) : juce::String();

    if (name.isEmpty())
        return CommandOutcome::dialog (QvoDialogWindow::error, "LOAD ERROR",
                                       "The file you've selected doesn't contain a valid Program.");

    auto outcome = CommandOutcome::dialog (QvoDialogWindow::selfClosingMessage, "PROGRAM IMPORTED SUCCESSFULLY",
                                           "The Program <" + name + "> has been loaded in a temporary memory.\n"
                                           "Use the Write button to store it permanently.");
    // The name is passed on with the outcome, beside the dialog text, for the editor to use.
    outcome.importedProgramName = name;
    return outcome;
}

CommandOutcome importProgram (ProgramBank& bank, const juce::File& file)
{
    juce::String problem;
    const auto document = CommandFiles::readText (file, &problem);
    // The XML check runs only when the read succeeded, so a read failure is the reason reported.
    if (problem.isEmpty())
        problem = UserFiles::xmlRefusal (document);
    if (problem.isNotEmpty())
        return refusedFile (file, problem);
    return importProgramText (bank, document);
}

CommandOutcome exportProgram (ProgramBank& bank, int row, const juce::File& file)
{
    // A row outside 0 to the program count minus 1, such as -1, gives the export error without
    // asking the bank for text.
    if (! juce::isPositiveAndBelow (row, bank.getNumPrograms()))
        return exportError();
    return exportText (bank.exportProgramXml (row), file);
}

CommandOutcome importBank (ProgramBank& bank, const juce::File& file)
{
    // The bank reads only a regular file within the cap; told here, the refusal says why.
    const auto problem = CommandFiles::refusal (file);
    if (problem.isNotEmpty())
        return refusedFile (file, problem);

    // Only the bank decides whether the content is a bank; any false is reported as not a bank.
    if (! bank.importBankFile (file.getFullPathName()))
        return notABank();
    return bankImported ("The Program Bank you've provided is valid and has been imported successfully");
}

CommandOutcome exportBank (ProgramBank& bank, const juce::File& file)
{
    return exportText (bank.createBankXmlText(), file);
}

CommandOutcome exportV1Program (ProgramBank& bank, int row, const juce::File& file)
{
    if (! juce::isPositiveAndBelow (row, bank.getNumPrograms()))
        return exportError();
    return exportBytes (convertProgramXmlToV1 (bank.exportProgramXml (row)), file);
}

CommandOutcome importV1Program (ProgramBank& bank, const juce::File& file)
{
    juce::MemoryBlock bytes;
    juce::String document, problem;

    // readBytes supplies its own reason, which the refusal dialog shows.
    if (! CommandFiles::readBytes (file, bytes, &problem))
        return refusedFile (file, problem);

    // A conversion that yields nothing leaves document empty, which importProgramText then reports
    // as not a valid Program.
    if (auto program = convertV1ProgramToXml (bytes.getData(), bytes.getSize(), 0))
        document = ProgramXml::toBankText (*program);

    return importProgramText (bank, document);
}

CommandOutcome exportV1Bank (ProgramBank& bank, const juce::File& file)
{
    const auto document = bank.createBankXmlText();
    // An empty bank document skips the conversion and passes an empty block, which exportBytes
    // reports as an export error.
    return exportBytes (document.isNotEmpty() ? convertBankXmlToV1 (document) : juce::MemoryBlock(), file);
}

CommandOutcome importV1Bank (ProgramBank& bank, const juce::File& file)
{
    juce::MemoryBlock bytes;
    juce::String problem;
    if (! CommandFiles::readBytes (file, bytes, &problem))
        return refusedFile (file, problem);

    const auto document = convertV1BankToXml (bytes.getData(), bytes.getSize());

    // The converter reports failure as text starting with "ERROR", not as an empty result, so that
    // prefix is checked before the text is used as a document.
    if (document.startsWith ("ERROR"))
        return CommandOutcome::dialog (QvoDialogWindow::error, "FILE ERROR", "There was an error while converting the Bank file.");

    // The bank imports only from a path, so the converted text is written to a new temporary file
    // with temporaryBankSuffix; a failed write and a refused import both show the not-a-bank
    // error.
    const auto converted = juce::File::createTempFile (temporaryBankSuffix);
    if (! UserFiles::replaceWithData (converted, document.toRawUTF8(), document.getNumBytesAsUTF8())
        || ! bank.importBankFile (converted.getFullPathName()))
        return notABank();

    return bankImported ("The Program Bank you've provided has been successfully converted and imported.");
}
}
