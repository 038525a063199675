/* Workbook modules a program must refuse. Built twice (tests/results/tests.cmake): without
   WITH_ENTRY_POINTS it is a library with none of the module's entry points; with them, a
   module of an interface no program was built with, whose document maker must never run. */
#include <stdlib.h>

#ifdef WITH_ENTRY_POINTS
__attribute__((visibility("default"))) int TirlanWorkbookInterface(void)
{
    return 0; /* interfaces are numbered from 1 */
}

__attribute__((visibility("default"))) void* TirlanNewWorkbookDocument(void* problem)
{
    (void)problem;
    abort();
}
#else
__attribute__((visibility("default"))) int SomethingElse(void)
{
    return 1;
}
#endif
