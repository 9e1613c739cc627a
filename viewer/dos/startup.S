/* Entry of the .COM program. DOS loads the image at offset 0100h of one segment and sets
   CS = DS = ES = SS to it; everything else is ours to set up before main runs. */
        .code16
        .section .startup, "ax"
        .globl  _start
_start:
        cld                             /* string instructions count upwards, as g++ expects */

        /* DOS leaves the memory past the image as it was: zero .bss and our stack. */
        movw    $__bss_start, %di
        movw    $__stack_top, %cx
        subw    %di, %cx
        xorw    %ax, %ax
        rep stosb

        /* Our own stack; g++'s 16-bit code addresses it through ESP, so the upper half
           must be zero. */
        movl    $__stack_top, %esp

        /* Constructors of objects with static storage. */
        movw    $__init_array_start, %si
1:      cmpw    $__init_array_end, %si
        jae     2f
        movl    (%si), %eax
        pushw   %si
        calll   *%eax
        popw    %si
        addw    $4, %si
        jmp     1b

        /* g++'s 16-bit functions return with a 32-bit ret, so main is called with a
           32-bit call. Its result goes back to DOS: INT 21h AH=4Ch, AL = status. */
2:      calll   main
        movb    $0x4C, %ah
        int     $0x21
