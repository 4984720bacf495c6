#pragma once

/** The items of the program-files menu ("menu_ProgramMenu" of the PROGRAMS page), by the
    item IDs that the layout gives them. The IDs are the layout's: they never change. */
enum class ProgramMenuItem
{
    importProgram = 1,
    exportProgram = 2,
    revertProgram = 3,
    initializeProgram = 4,
    importBank = 5,
    exportBank = 6,
    reloadFactoryBank = 7,
    exportV1Program = 10,
    importV1Program = 11,
    exportV1Bank = 12,
    importV1Bank = 13,
    downloadFromCloud = 20,
    uploadToCloud = 21
};
