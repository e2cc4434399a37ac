# The boot code of the judgement floppy (boot sector offsets 64 to 483): a FAT12 loader.
# It keeps the boot drive at offset 36, reads the root folder by the parameter block, finds
# the file named at offset 494, follows its clusters through the FAT, loads it at the
# segment held at offset 62 and jumps there with the boot drive in DL. A read error or a
# missing file prints the text at offset 484, waits for a key and restarts (INT 19h).
# 8086 instructions only. tools/gen/judge_boot.py turns this into judge_boot.inc.
        .intel_syntax noprefix
        .code16
        .set BOOT, 0x7C00
        .set BPS, BOOT + 11          # bytes per sector
        .set SPC, BOOT + 13          # sectors per cluster
        .set RESERVED, BOOT + 14
        .set FATS, BOOT + 16
        .set ROOTENTS, BOOT + 17
        .set SPF, BOOT + 22          # sectors per FAT
        .set SPT, BOOT + 24          # sectors per track
        .set HEADS, BOOT + 26
        .set DRIVE, BOOT + 36
        .set LOADSEG, BOOT + 62
        .set MESSAGE, BOOT + 484
        .set FILENAME, BOOT + 494
        .set ROOTLBA, 0x0500         # work words in free low memory
        .set DATALBA, 0x0502
        .set CLUSTER, 0x0504
        .set BUFSEG, 0x07E0          # root folder, then the FAT, at 0000:7E00
        .set BUF, 0x7E00

start:
        cli
        xor     ax, ax
        mov     ds, ax
        mov     ss, ax
        mov     sp, BOOT
        sti
        cld
        mov     byte ptr ds:[DRIVE], dl
        # The root folder follows the reserved sectors and the FATs.
        mov     al, byte ptr ds:[FATS]
        xor     ah, ah
        mul     word ptr ds:[SPF]
        add     ax, word ptr ds:[RESERVED]
        mov     word ptr ds:[ROOTLBA], ax
        mov     ax, 32
        mul     word ptr ds:[ROOTENTS]
        add     ax, word ptr ds:[BPS]
        dec     ax
        div     word ptr ds:[BPS]
        mov     cx, ax
        add     ax, word ptr ds:[ROOTLBA]
        mov     word ptr ds:[DATALBA], ax
        mov     ax, word ptr ds:[ROOTLBA]
        call    readbuf
        # Find the file among the root entries.
        mov     di, BUF
        mov     dx, word ptr ds:[ROOTENTS]
        xor     ax, ax
        mov     es, ax
find:
        cmp     byte ptr ds:[di], 0
        je      error
        mov     si, FILENAME
        push    di
        mov     cx, 11
        repe    cmpsb
        pop     di
        je      found
        add     di, 32
        dec     dx
        jnz     find
        jmp     error
found:
        mov     ax, word ptr ds:[di + 26]
        mov     word ptr ds:[CLUSTER], ax
        mov     ax, word ptr ds:[RESERVED]
        mov     cx, word ptr ds:[SPF]
        call    readbuf
        mov     es, word ptr ds:[LOADSEG]
next:
        mov     ax, word ptr ds:[CLUSTER]
        cmp     ax, 2
        jb      error
        sub     ax, 2
        mov     cl, byte ptr ds:[SPC]
        xor     ch, ch
        mul     cx
        add     ax, word ptr ds:[DATALBA]
        call    readsectors
        # The next cluster: 12 bits at cluster * 3 / 2 of the FAT.
        mov     ax, word ptr ds:[CLUSTER]
        mov     si, ax
        shr     si, 1
        add     si, ax
        mov     dx, word ptr ds:[si + BUF]
        test    al, 1
        jz      even
        mov     cl, 4
        shr     dx, cl
even:
        and     dx, 0x0FFF
        mov     word ptr ds:[CLUSTER], dx
        cmp     dx, 0x0FF8
        jb      next
        mov     dl, byte ptr ds:[DRIVE]
        push    word ptr ds:[LOADSEG]
        xor     ax, ax
        push    ax
        retf

# Reads CX sectors from sector AX into the buffer at 0000:7E00.
readbuf:
        mov     bx, BUFSEG
        mov     es, bx
# Reads CX sectors from sector AX to ES:0000 on; ES ends past them.
readsectors:
        push    ax
        push    cx
        xor     dx, dx
        div     word ptr ds:[SPT]
        inc     dl
        mov     cl, dl                      # sector
        xor     dx, dx
        div     word ptr ds:[HEADS]
        mov     dh, dl                      # head
        mov     ch, al                      # cylinder, low 8 bits
        and     ah, 3
        ror     ah, 1
        ror     ah, 1
        or      cl, ah                      # cylinder bits 8-9
        mov     dl, byte ptr ds:[DRIVE]
        mov     di, 5
retry:
        mov     ax, 0x0201
        xor     bx, bx
        int     0x13
        jnc     done
        xor     ah, ah
        int     0x13
        dec     di
        jnz     retry
        jmp     error
done:
        mov     ax, word ptr ds:[BPS]
        mov     cl, 4
        shr     ax, cl
        mov     bx, es
        add     ax, bx
        mov     es, ax
        pop     cx
        pop     ax
        inc     ax
        loop    readsectors
        ret

error:
        mov     si, MESSAGE
        mov     cx, 10
print:
        lodsb
        mov     ah, 0x0E
        mov     bx, 7
        push    cx
        int     0x10
        pop     cx
        loop    print
        xor     ax, ax
        int     0x16
        int     0x19
