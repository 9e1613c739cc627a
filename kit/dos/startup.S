/* Entry of a DOS program of the pixhdr kit. DOS has loaded the image, set CS:IP and SS:SP
   from the MZ header and pointed DS and ES at the PSP; everything else is ours to set up
   before main runs. */
        .code16
        .section .startup, "ax"
        .globl  _start
_start:
        cld                             /* string instructions count upwards, as g++ expects */

        /* The data segment starts on the paragraph after the code and the pictures. g++'s
           code assumes DS = ES = SS. */
        movw    %cs, %ax
        addw    $__data_paragraphs, %ax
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

        /* gcc's and g++'s 16-bit functions take 32-bit arguments and return with a 32-bit
           ret, so main is called with a 32-bit call: argc 0, and argv an empty list (DOS's
           command line is in the PSP). */
2:      pushl   $0                      /* argv[0], the list's end */
        movl    %esp, %eax
        pushl   %eax                    /* argv */
        pushl   $0                      /* argc */
        calll   main

        /* Functions given to atexit and the destructors of static objects, then main's
           result goes back to DOS: INT 21h AH=4Ch, AL = status. */
        movl    %eax, %ebx              /* kept across calls, as the calling convention says */
        calll   __pixhdr_run_exit_functions
        movb    %bl, %al
        movb    $0x4C, %ah
        int     $0x21
