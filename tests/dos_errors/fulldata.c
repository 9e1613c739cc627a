/* 64000 bytes of variables: the data segment has no room left for the stack. */
unsigned char screen_copy[64000];

int main(void)
{
    return screen_copy[100];
}
