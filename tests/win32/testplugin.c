/* A tiny library for the loader's tests. */
int AfxTestPluginAnswer(void)
{
    return 42;
}
