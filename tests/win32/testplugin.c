/* A tiny library for the loader's tests, with a function of each calling
   convention for the test of the convention check. */
#if defined(_WIN32)
#define PLUGIN_STDCALL __stdcall
#define PLUGIN_CDECL __cdecl
#else
#define PLUGIN_STDCALL
#define PLUGIN_CDECL
#endif

int AfxTestPluginAnswer(void)
{
    return 42;
}

int PLUGIN_STDCALL AfxTestPluginSubtractStdcall(int a, int b)
{
    return a - b;
}

int PLUGIN_CDECL AfxTestPluginSubtractCdecl(int a, int b)
{
    return a - b;
}
