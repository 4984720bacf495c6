#include "processor/ProgramList.h"

ProgramList::Rows& ProgramList::edit()
{
    // Rows this holder made and gave to no one are changed in place; anything else (rows
    // read from the process's parsed bank, or rows handed out by share()) is copied first.
    // share() hands out the const pointer only, so ownRows is dropped the moment the rows
    // could be seen elsewhere.
    if (ownRows == nullptr || ownRows != rows || rows.use_count() != 2)
    {
        ownRows = rows != nullptr ? std::make_shared<Rows> (*rows) : std::make_shared<Rows>();
        rows = ownRows;
    }
    return *ownRows;
}
