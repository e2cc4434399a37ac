      *> The numeric fields of the benchmark's records (zoned, packed, binary) as CSV columns,
      *> the way the export writes them: no leading zeros or blanks, a minus sign when below
      *> zero, two decimals for the packed amount.
       IDENTIFICATION DIVISION.
       PROGRAM-ID. BENCHNUM.
       ENVIRONMENT DIVISION.
       INPUT-OUTPUT SECTION.
       FILE-CONTROL.
           SELECT IN-FILE ASSIGN TO IN-PATH ORGANIZATION IS SEQUENTIAL.
           SELECT OUT-FILE ASSIGN TO OUT-PATH ORGANIZATION IS LINE SEQUENTIAL.
       DATA DIVISION.
       FILE SECTION.
       FD IN-FILE RECORD CONTAINS 120 CHARACTERS.
       01 IN-REC.
          05 FILLER PIC X(40).
          05 ZONED-X PIC X(9).
          05 PACKED PIC S9(9)V99 COMP-3.
          05 BIN PIC S9(9) COMP.
          05 FILLER PIC X(61).
       FD OUT-FILE.
       01 OUT-REC PIC X(40).
       WORKING-STORAGE SECTION.
       01 IN-PATH PIC X(1024).
       01 OUT-PATH PIC X(1024).
      *> EBCDIC zoned digits become the ASCII overpunch form that SIGN TRAILING reads.
       01 ZONED-A PIC X(9).
       01 ZONED-N REDEFINES ZONED-A PIC S9(9) SIGN TRAILING.
       01 E-Z PIC -(9)9.
       01 E-P PIC -(9)9.99.
       01 E-B PIC -(10)9.
       01 AT-END PIC X VALUE "N".
       PROCEDURE DIVISION.
           ACCEPT IN-PATH FROM ARGUMENT-VALUE
           ACCEPT OUT-PATH FROM ARGUMENT-VALUE
           OPEN INPUT IN-FILE OUTPUT OUT-FILE
           PERFORM UNTIL AT-END = "Y"
               READ IN-FILE
                   AT END MOVE "Y" TO AT-END
                   NOT AT END
                       MOVE ZONED-X TO ZONED-A
                       INSPECT ZONED-A CONVERTING
                           X"F0F1F2F3F4F5F6F7F8F9C0C1C2C3C4C5C6C7C8C9D0D1D2D3D4D5D6D7D8D9"
                           TO "0123456789{ABCDEFGHI}JKLMNOPQR"
                       MOVE ZONED-N TO E-Z
                       MOVE PACKED TO E-P
                       MOVE BIN TO E-B
                       MOVE SPACES TO OUT-REC
                       STRING FUNCTION TRIM(E-Z) "," FUNCTION TRIM(E-P) ","
                           FUNCTION TRIM(E-B) DELIMITED BY SIZE INTO OUT-REC
                       WRITE OUT-REC
               END-READ
           END-PERFORM
           CLOSE IN-FILE OUT-FILE
           STOP RUN.
