/* Over 64 KiB of code: more than one code segment holds. */
__asm__(".text\n\t.fill 70000, 1, 0x90\n\t.previous");

int main(void)
{
    return 0;
}
