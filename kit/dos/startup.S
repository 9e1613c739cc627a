/* Entry of PIXVIEW.EXE. DOS has loaded the image, set CS:IP and SS:SP from the MZ header
   and pointed DS and ES at the PSP; everything else is ours to set up before main runs. */
        .code16
        .section .startup, "ax"
        .globl  _start
_start:
        cld                             /* string instructions count upwards, as g++ expects */

        /* The data segment starts on the paragraph after the code. g++'s code assumes
           DS = ES = SS. */
        movw    %cs, %ax
        addw    $__code_paragraphs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %ss                /* interrupts wait for the next instruction ... */
        movl    $DATA_TOP, %esp         /* ... which sets all of ESP: DOS set only SP, and
                                           g++'s code addresses the stack through ESP */

        /* DOS leaves the memory past the image as it was: zero .bss and the stack. */
        movw    $__bss_start, %di
        movw    $DATA_TOP, %cx
        subw    %di, %cx
        xorw    %ax, %ax
        rep stosb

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
