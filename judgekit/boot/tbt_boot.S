# The boot code of the TBT system diskette (boot sector offsets 62 to 509): a loader of the
# first system file found in the root folder, "IO      SYS" or "WINBOOT SYS". It keeps the boot
# drive at offset 36, reads the root folder by the parameter block, loads the file's first
# three sectors at 0070:0000 and jumps there with the boot drive in DL. No system file prints
# "Non-System disk", a read error "System disk I/O error", a file without clusters "Invalid
# System File"; then it waits for a key and restarts (INT 19h). 8086 instructions only.
# judgekit/boot/gen_tbt_boot.py turns this into tbt_boot.inc.
        .intel_syntax noprefix
        .code16
        .set BOOT, 0x7C00
        .set ORG, BOOT + 62
        .set BPS, BOOT + 11
        .set RESERVED, BOOT + 14
        .set FATS, BOOT + 16
        .set ROOTENTS, BOOT + 17
        .set SPF, BOOT + 22
        .set SPT, BOOT + 24
        .set HEADS, BOOT + 26
        .set DRIVE, BOOT + 36
        .set BUF, 0x0500             # the root folder, in free low memory
        .set LOAD, 0x0700            # the system file, 0070:0000

start:
        cli
        xor     ax, ax
        mov     ds, ax
        mov     es, ax
        mov     ss, ax
        mov     sp, BOOT
        sti
        cld
        mov     byte ptr ds:[DRIVE], dl
        # Root folder: after the reserved sectors and the FATs, ROOTENTS x 32 bytes.
        mov     al, byte ptr ds:[FATS]
        xor     ah, ah
        mul     word ptr ds:[SPF]
        add     ax, word ptr ds:[RESERVED]
        push    ax
        mov     ax, 32
        mul     word ptr ds:[ROOTENTS]
        add     ax, word ptr ds:[BPS]
        dec     ax
        xor     dx, dx
        div     word ptr ds:[BPS]
        mov     cx, ax               # root sectors
        pop     ax
        push    ax
        add     ax, cx
        mov     word ptr ds:[BUF - 2], ax   # the first data sector
        pop     ax
        mov     bx, BUF
        call    readn
        jc      ioerr
        mov     si, ORG + (name1 - start)
        call    find
        jnc     found
        mov     si, ORG + (name2 - start)
        call    find
        jnc     found
        mov     si, ORG + (msgnosys - start)
        jmp     fail
found:
        mov     ax, word ptr ds:[di + 26]
        cmp     ax, 2
        jb      invalid
        sub     ax, 2
        add     ax, word ptr ds:[BUF - 2]
        mov     cx, 3
        mov     bx, LOAD
        call    readn
        jc      ioerr
        mov     dl, byte ptr ds:[DRIVE]
        ljmp    0x0070, 0x0000
invalid:
        mov     si, ORG + (msginv - start)
        jmp     fail
ioerr:
        mov     si, ORG + (msgio - start)
fail:
        lodsb
        or      al, al
        jz      waitkey
        mov     ah, 0x0E
        mov     bx, 7
        int     0x10
        jmp     fail
waitkey:
        xor     ax, ax
        int     0x16
        int     0x19

# The root entry named at SI: DI at it and CF clear, or CF set.
find:
        mov     di, BUF
        mov     dx, word ptr ds:[ROOTENTS]
1:
        cmp     byte ptr ds:[di], 0
        je      3f
        push    si
        push    di
        mov     cx, 11
        repe    cmpsb
        pop     di
        pop     si
        je      2f
        add     di, 32
        dec     dx
        jnz     1b
3:
        stc
        ret
2:
        clc
        ret

# CX sectors from logical sector AX into ES:BX; CF set on a read error (three tries each).
readn:
        push    ax
        push    cx
        xor     dx, dx
        div     word ptr ds:[SPT]
        inc     dl
        mov     cl, dl               # sector
        xor     dx, dx
        div     word ptr ds:[HEADS]
        mov     ch, al               # cylinder
        mov     dh, dl               # head
        mov     dl, byte ptr ds:[DRIVE]
        mov     bp, 3
4:
        mov     ax, 0x0201
        int     0x13
        jnc     5f
        xor     ax, ax
        int     0x13
        dec     bp
        jnz     4b
        pop     cx
        pop     ax
        stc
        ret
5:
        pop     cx
        pop     ax
        add     bx, word ptr ds:[BPS]
        inc     ax
        loop    readn
        clc
        ret

name1:  .ascii  "IO      SYS"
name2:  .ascii  "WINBOOT SYS"
msgnosys: .asciz "\r\nNon-System disk\r\n"
msgio:  .asciz  "\r\nSystem disk I/O error\r\n"
msginv: .asciz  "\r\nInvalid System File\r\n"
