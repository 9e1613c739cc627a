/* unpack_far (unpack_far.h): an LZ4 block from one real-mode linear address into another.

   The packed bytes are read through DS:SI and the pixels written through ES:DI, both
   segment:offset pairs that are normalised again as they go, so that either side may be
   larger than 64 KiB. Two ways through a sequence:

   - The fast loop, for sequences whose lengths fit in the token (up to 14 literals, a
     match of up to 18 bytes), with no per-byte checks: at each token it only compares SI
     and DI with limits that leave room for a whole such sequence (17 packed bytes, 32
     target bytes) within the packed bytes, within `wanted` and within the current 64 KiB
     window. ES starts on a paragraph at or after the target's start, so that a match
     that reaches back before ES:0 (the one check of its offset here) is one that may
     reach before the target, and goes the careful way. Longer lengths are read and
     checked against the same limits, and taken here too when they fit. A match of up
     to 18 bytes jumps by its length (a table on the
     token's low four bits) into so many moves of four bytes, then a word and a byte,
     with no count to work out; a longer one is rep movsd after a byte and a word. A
     match one or two bytes back (a run of one colour, a two-colour pattern) is a fill of
     its pattern four bytes a store (rep stosd), three back is copied a byte at a time.
   - The careful way, for everything else: a sequence near the end of the packed bytes or
     of `wanted`, a length that does not fit the window, a match from before the window.
     It counts in linear addresses, checks each length and offset as unpack.h does, copies
     in pieces of at most 32 KiB, each with both sides normalised, and cuts the copy
     at `wanted`. Then it sets the windows up again: ES:DI with up to 32 KiB of output
     below DI (so that most matches reach back within ES), DS:SI with SI below 16.

   Every length and offset is checked before it is used, in the order unpack.h checks
   them, so that on a damaged block the target holds the same bytes as unpack.h's.

   Called from g++'s 16-bit code (a 32-bit call, 32-bit arguments on the stack, the result
   in AL); EBX, ESI, EDI, EBP, DS and ES are given back, and DF is clear as g++ keeps it. */

        .code16
        .text

/* The arguments, above the saved registers and the return address. */
#define SOURCE    24(%bp)
#define TARGET    32(%bp)
#define WANTED    36(%bp)
#define CAPACITY  40(%bp)
/* Linear ends of the packed bytes, of `wanted` and of `capacity`. */
#define IN_END   -4(%bp)
#define OUT_END  -8(%bp)
#define CAP_END -12(%bp)
/* In DS and ES as they stand: where SI must stop (the packed bytes' end, or the window's),
   where DI must stop (`wanted`'s end, or the window's), and the fast loop's limits below
   them. */
#define IN_LIM  -16(%bp)
#define OUT_LIM -20(%bp)
#define IN_FAST -22(%bp)
#define OUT_FAST -24(%bp)
#define LEFT    -32(%bp)        /* a long match's bytes still to copy */
#define LOCALS  32

#define WINDOW_END 0xFFF0       /* SI and DI stay below it */
#define BEHIND     0x8000       /* output kept below DI in ES, where matches reach */
#define PIECE      0x8000       /* the longest copy the careful way makes at once */
#define MEMORY_END 0x100000     /* real mode's linear addresses */

        .globl  unpack_far
        .type   unpack_far, @function
unpack_far:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushw   %ds
        pushw   %es
        movl    %esp, %ebp
        subw    $LOCALS, %sp

        movl    WANTED, %eax
        cmpl    CAPACITY, %eax
        ja      1f
        movl    SOURCE, %eax
        addl    28(%bp), %eax
        jc      1f
        cmpl    $MEMORY_END, %eax
        ja      1f
        movl    %eax, IN_END
        movl    TARGET, %eax
        addl    WANTED, %eax
        movl    %eax, OUT_END
        movl    TARGET, %eax
        addl    CAPACITY, %eax
        jc      1f
        cmpl    $MEMORY_END, %eax
        ja      1f
        movl    %eax, CAP_END

        movl    SOURCE, %eax
        call    split
        movw    %ax, %ds
        movw    %dx, %si
        movl    TARGET, %eax
        call    split
        movw    %ax, %es
        movw    %dx, %di
        jmp     restart
1:      jmp     fail

/* ---- The fast loop. CH = 0 and BH = 0 at each token. ---- */
sequence:
        cmpw    IN_FAST, %si
        jae     careful
        cmpw    OUT_FAST, %di
        jae     careful
token:  lodsb
        movb    %al, %bl
        movb    %al, %cl
        shrb    $4, %cl
        jz      1f
        cmpb    $15, %cl
        je      long_literals
        rep movsb
1:      lodsw                           /* the match's offset */
match:  andb    $15, %bl
        addb    %bl, %bl                /* BX = 2 * the match's length less 4 (30: longer) */
        cmpw    $4, %ax
        jb      near_match
        negw    %ax
        addw    %di, %ax                /* AX = DI - offset: carry unless it is before ES */
        jnc     far_match
        xchgw   %ax, %si
        jmp     *%cs:lengths(%bx)

/* A match of 4 to 18 bytes, 4 or more back, from ES:SI: so many moves of four bytes, then
   a word and a byte for the rest, straight on. */
m0_4:   movsl   %es:(%si), %es:(%di)
m0_3:   movsl   %es:(%si), %es:(%di)
m0_2:   movsl   %es:(%si), %es:(%di)
m0_1:   movsl   %es:(%si), %es:(%di)
        jmp     next
m1_4:   movsl   %es:(%si), %es:(%di)
m1_3:   movsl   %es:(%si), %es:(%di)
m1_2:   movsl   %es:(%si), %es:(%di)
m1_1:   movsl   %es:(%si), %es:(%di)
        movsb   %es:(%si), %es:(%di)
        jmp     next
m2_4:   movsl   %es:(%si), %es:(%di)
m2_3:   movsl   %es:(%si), %es:(%di)
m2_2:   movsl   %es:(%si), %es:(%di)
m2_1:   movsl   %es:(%si), %es:(%di)
        movsw   %es:(%si), %es:(%di)
        jmp     next
m3_4:   movsl   %es:(%si), %es:(%di)
m3_3:   movsl   %es:(%si), %es:(%di)
m3_2:   movsl   %es:(%si), %es:(%di)
m3_1:   movsl   %es:(%si), %es:(%di)
        movsw   %es:(%si), %es:(%di)
        movsb   %es:(%si), %es:(%di)
next:   xchgw   %ax, %si
        cmpw    IN_FAST, %si            /* the next token's checks, as at sequence */
        jae     careful
        cmpw    OUT_FAST, %di
        jb      token
        jmp     careful

        .p2align 1
lengths:                                /* by the token's low four bits */
        .word   m0_1
        .word   m1_1
        .word   m2_1
        .word   m3_1
        .word   m0_2
        .word   m1_2
        .word   m2_2
        .word   m3_2
        .word   m0_3
        .word   m1_3
        .word   m2_3
        .word   m3_3
        .word   m0_4
        .word   m1_4
        .word   m2_4
        .word   long_match

long_match:                             /* ES:SI the match, AX the packed bytes */
        xchgw   %ax, %si
        movl    $15, %ecx
        call    read_length
        jc      fail
        addl    $4, %ecx
        movzwl  %di, %edx
        addl    %ecx, %edx
        cmpl    OUT_LIM, %edx
        ja      far_match_long
        xchgw   %ax, %si
        shrw    $1, %cx
        jnc     2f
        movsb   %es:(%si), %es:(%di)
2:      shrw    $1, %cx
        jnc     3f
        movsw   %es:(%si), %es:(%di)
3:      rep movsl %es:(%si), %es:(%di)
        jmp     next

near_match:                             /* AX = an offset of 0 to 3 */
        call    match_length
        jc      fail
        movzwl  %di, %edx
        addl    %ecx, %edx
        cmpl    OUT_LIM, %edx
        ja      far_offset
        movw    %di, %dx
        subw    %ax, %dx
        jb      far_offset
        testw   %ax, %ax
        jz      far_offset
        pushw   %si
        movw    %dx, %si
        movw    %ax, %bx
        call    repeat_near
        popw    %si
        xorw    %bx, %bx
        jmp     sequence

far_match:                              /* AX = DI - offset: the careful way */
        call    match_length
        jc      fail
far_match_long:
        movw    %di, %dx
        subw    %ax, %dx
        movw    %dx, %ax
far_offset:                             /* ECX bytes, AX back */
        movzwl  %ax, %edx
        jmp     careful_match_copy

/* ECX = the match's length from BX as match leaves it, reading a long one's bytes on: carry
   set when they are damaged. Keeps EAX. */
match_length:
        movzwl  %bx, %ecx
        shrw    $1, %cx
        cmpb    $30, %bl
        jne     1f
        call    read_length
        jc      2f
1:      addl    $4, %ecx
2:      ret

long_literals:                          /* CL = 15 */
        movzbl  %cl, %ecx
        call    read_length
        jc      fail
        movzwl  %si, %edx
        addl    %ecx, %edx
        addl    $2, %edx
        cmpl    IN_LIM, %edx
        ja      careful_literals
        movzwl  %di, %edx
        addl    %ecx, %edx
        cmpl    OUT_LIM, %edx
        ja      careful_literals
        call    copy_forward
        cmpw    OUT_FAST, %di
        jae     careful_after_literals
        lodsw
        jmp     match

/* ---- The careful way: one sequence, in linear addresses. ---- */
careful:
        call    stop_at_wanted
        call    in_left
        jz      fail
        lodsb
        movzbl  %al, %ebx
        movl    %ebx, %ecx
        shrl    $4, %ecx
        cmpb    $15, %cl
        jne     careful_literals
        call    read_length
        jc      fail
careful_literals:                       /* ECX literals at DS:SI, BL the token */
        call    room
        cmpl    %eax, %ecx
        ja      fail
        call    in_left
        cmpl    %eax, %ecx
        ja      fail
        call    cut_at_wanted
1:      call    set_in_window
        call    normalise_out
        movl    $PIECE, %edx
        cmpl    %edx, %ecx
        jae     2f
        movl    %ecx, %edx
2:      subl    %edx, %ecx
        pushl   %ecx
        movw    %dx, %cx
        call    copy_forward
        popl    %ecx
        testl   %ecx, %ecx
        jnz     1b
        call    stop_at_wanted
careful_after_literals:                 /* DS:SI at the match's offset, BL the token */
        call    in_left
        jnz     1f
        call    out_linear              /* the block's end: it must be the target's */
        cmpl    CAP_END, %eax
        jne     fail
done:   movb    $1, %al
        jmp     2f
fail:   xorl    %eax, %eax
2:      movl    %ebp, %esp
        popw    %es
        popw    %ds
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl

1:      cmpl    $2, %eax
        jb      fail
        lodsw                           /* the offset, kept in AX by read_length */
        movzbl  %bl, %ecx
        andb    $15, %cl
        cmpb    $15, %cl
        jne     2f
        call    read_length
        jc      fail
2:      addl    $4, %ecx
        movzwl  %ax, %edx
careful_match_copy:                     /* ECX bytes, EDX back */
        testl   %edx, %edx
        jz      fail
        call    out_linear
        subl    TARGET, %eax
        cmpl    %eax, %edx
        ja      fail                    /* before the target */
        call    room
        cmpl    %eax, %ecx
        ja      fail
        call    cut_at_wanted
        pushw   %ds
        pushw   %si
        movl    %ecx, LEFT
1:      movl    $PIECE, %ecx
        cmpl    %ecx, LEFT
        jae     2f
        movl    LEFT, %ecx
2:      subl    %ecx, LEFT
        call    out_linear
        subl    %edx, %eax              /* the piece's source */
        pushl   %edx
        call    split
        movw    %dx, %si
        popl    %edx
        cmpl    $4, %edx
        jb      3f
        movw    %ax, %ds                /* 4 or more back: DS:SI to ES:DI */
        call    normalise_out
        call    copy_forward
        jmp     4f
3:      movw    %ax, %es                /* 1 to 3 back: ES:SI to ES:DI, DI = SI + offset */
        movw    %si, %di
        addw    %dx, %di
        movw    %dx, %bx
        call    repeat_near
4:      cmpl    $0, LEFT
        jne     1b
        popw    %si
        popw    %ds
        call    stop_at_wanted
restart:
        call    set_windows
        xorl    %ecx, %ecx
        xorl    %ebx, %ebx
        jmp     sequence
        .size   unpack_far, . - unpack_far

/* ---- Helpers: near calls, each keeping the registers it does not name. ---- */

/* CX bytes from DS:SI to ES:DI, forwards: a byte, a word, then four at a time; right for
   a match 4 or more bytes back. */
copy_forward:
        shrw    $1, %cx
        jnc     1f
        movsb
1:      shrw    $1, %cx
        jnc     2f
        movsw
2:      rep movsl
        ret

/* CX bytes (1 or more) at ES:DI repeating those BX (1 to 3) before, at ES:SI. */
repeat_near:
        cmpb    $3, %bl
        je      2f
        movb    %es:(%si), %al          /* one back: its byte four times */
        movb    %al, %ah
        cmpb    $1, %bl
        je      1f
        movw    %es:(%si), %ax          /* two back: its two bytes twice */
1:      movw    %ax, %dx
        shll    $16, %eax
        movw    %dx, %ax
        movw    %cx, %dx
        shrw    $2, %cx
        rep stosl
        movw    %dx, %cx
        andw    $3, %cx
        movw    %di, %si
        subw    %bx, %si
2:      rep movsb %es:(%si), %es:(%di)
        ret

/* A length's continuation bytes added to ECX: carry set when the packed bytes end first or
   the length passes the capacity (which no length may). May move DS:SI on; keeps EAX. */
read_length:
1:      cmpw    IN_LIM, %si
        jae     3f
        movzbl  (%si), %edx
        incw    %si
        addl    %edx, %ecx
        cmpl    CAPACITY, %ecx
        ja      4f
        cmpb    $255, %dl
        je      1b
        clc
        ret
3:      call    set_in_window           /* the window's end, or the bytes' */
        cmpw    IN_LIM, %si
        jb      1b
4:      stc
        ret

/* EAX = ES:DI as a linear address. */
out_linear:
        pushl   %edx
        movw    %es, %ax
        movw    %di, %dx
        jmp     1f

/* EAX = DS:SI as a linear address. */
in_linear:
        pushl   %edx
        movw    %ds, %ax
        movw    %si, %dx
1:      movzwl  %ax, %eax
        shll    $4, %eax
        movzwl  %dx, %edx
        addl    %edx, %eax
        popl    %edx
        ret

/* The linear address EAX as a segment, AX, and an offset below 16, DX. */
split:  movw    %ax, %dx
        andw    $15, %dx
        shrl    $4, %eax
        ret

/* EAX = the packed bytes left, ZF set when none are. */
in_left:
        call    in_linear
        negl    %eax
        addl    IN_END, %eax
        ret

/* EAX = the bytes the capacity leaves. */
room:
        call    out_linear
        negl    %eax
        addl    CAP_END, %eax
        ret

/* ECX cut to the bytes `wanted` leaves. */
cut_at_wanted:
        call    out_linear
        negl    %eax
        addl    OUT_END, %eax
        cmpl    %eax, %ecx
        jbe     1f
        movl    %eax, %ecx
1:      ret

/* Returns from unpack_far (true) once `wanted` bytes are out, unless they are all of the
   block's. */
stop_at_wanted:
        call    out_linear
        cmpl    OUT_END, %eax
        jb      1f
        movl    WANTED, %eax
        cmpl    CAPACITY, %eax
        jae     1f
        addw    $2, %sp                 /* this call's return */
        jmp     done
1:      ret

/* ES:DI with DI below 16. Keeps EDX. */
normalise_out:
        pushl   %edx
        call    out_linear
        call    split
        movw    %ax, %es
        movw    %dx, %di
        popl    %edx
        ret

/* The fast loop's windows and limits, for DS:SI and ES:DI as they are. ES is the first
   paragraph at or after the output BEHIND bytes back, or the target's start; where that
   is past DI's place, the fast loop waits (OUT_FAST is 0) for the output to reach it. */
set_windows:
        call    set_in_window
        pushl   %eax
        pushl   %edx
        call    out_linear
        movl    %eax, %edx
        subl    TARGET, %edx
        cmpl    $BEHIND, %edx
        jbe     1f
        movl    $BEHIND, %edx
1:      negl    %edx
        leal    15(%eax, %edx), %edx
        shrl    $4, %edx
        shll    $4, %edx                /* ES * 16 */
        cmpl    %edx, %eax
        jae     2f
        popl    %edx
        popl    %eax
        movw    $0, OUT_FAST
        ret
2:      shrl    $4, %edx
        movw    %dx, %es
        shll    $4, %edx
        subl    %edx, %eax
        movw    %ax, %di
        movl    OUT_END, %eax
        subl    %edx, %eax
        cmpl    $WINDOW_END, %eax
        jbe     3f
        movl    $WINDOW_END, %eax
3:      movl    %eax, OUT_LIM
        subl    $32, %eax
        jae     4f
        xorl    %eax, %eax
4:      movw    %ax, OUT_FAST
        popl    %edx
        popl    %eax
        ret

/* DS:SI with SI below 16, and the limits of SI in it. */
set_in_window:
        pushl   %eax
        pushl   %edx
        call    in_linear
        call    split
        movw    %ax, %ds
        movw    %dx, %si
        shll    $4, %eax
        movl    IN_END, %edx
        subl    %eax, %edx
        cmpl    $WINDOW_END, %edx
        jbe     1f
        movl    $WINDOW_END, %edx
1:      movl    %edx, IN_LIM
        subl    $17, %edx
        jae     2f
        xorl    %edx, %edx
2:      movw    %dx, IN_FAST
        popl    %edx
        popl    %eax
        ret

        .section .note.GNU-stack, "", @progbits
