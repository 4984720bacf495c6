#pragma once

/** Makes a read through a dangling pointer fail where it happens. While a scope is open on
    a thread, every block that thread gives back to operator delete is filled with 0xDD and
    kept, never handed out again: what a later read finds there is that pattern (a pointer
    made of it points nowhere, so following one ends the program), not whatever the heap
    put there since, which would let the read pass unnoticed. Other threads, and the thread
    outside a scope, free as ever. The blocks kept are the scope's small price. */
namespace FreedMemory
{
    class PoisonScope
    {
    public:
        PoisonScope() noexcept;
        ~PoisonScope();

        PoisonScope (const PoisonScope&) = delete;
        PoisonScope& operator= (const PoisonScope&) = delete;

    private:
        bool outer = false;
    };
}
