/* Data in a section of its own, which has no place in the program. */
__attribute__((section(".mydata"))) int level = 1;

int main(void)
{
    return level;
}
