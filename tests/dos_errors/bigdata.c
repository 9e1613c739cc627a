/* 70000 bytes of variables in one source: past the end of the data segment, which no
   16-bit address reaches. */
static char buffer[70000];

int main(void)
{
    buffer[69999] = 1;
    return buffer[0];
}
