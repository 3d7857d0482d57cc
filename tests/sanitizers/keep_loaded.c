// SPDX-License-Identifier: MIT
/* Preloaded only in the sanitizer run: a dlclose that unloads nothing, so that libraries Mesa
 * loads and unloads (its driver) are still mapped when LeakSanitizer reads their frames. */
int dlclose(void* handle)
{
    (void)handle;
    return 0;
}
