/* Calls the C library, which a DOS program of the kit does not have. */
int printf(const char *format, ...);

int main(void)
{
    printf("hello\n");
    return 0;
}
