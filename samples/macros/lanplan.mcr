' The sample media's LANPLAN sheets, PLAN3 of the diskette (drive A, a LANPLAN 3 sheet) and
' PLAN5 of the PTOS hard disk (volume 0, drive 0, a LANPLAN 5 sheet), converted to MS-Excel 97,
' Lotus 1-2-3 and CSV by the engine itself (no main program, DSP 非表示).
' tools/run-samples makes C:\VelmoraSamples the folder of the media and the results.
' A failed conversion stops the macro on the check line after the loop (255).
Dim LastError As Long
Dim Failures As Long
Dim Medium As Long
Dim Kind As Long
Dim Source As String
Dim Name As String
Dim Job As String
LastError= ConvBegin
If LastError <> SUCCESS Then
  Failures = 1
  GoTo ExitMacro
End If
For Medium = 1 To 2
  For Kind = 1 To 3
    Select Case Kind
    Case 1
      Job = "PGLPTOEXCL"
      Name = ".xls"
    Case 2
      Job = "PGLPTOWJ"
      Name = ".wk1"
    Case Else
      Job = "PGLPTOCSV"
      Name = ".csv"
    End Select
    ConvParam(PRM_BEGIN,"")
    If Medium = 1 Then
      Source = "fd-plan3"
      ConvParam("ID", "FDD0")
      ConvParam("IF", "PLAN3")
      ConvParam("SO", "D6")
    Else
      ' PTOS volume 0 is partition 0 of hard disk 0x80.
      Source = "hd-plan5"
      ConvParam("OPT-PTOS_HDD", "使用する")
      ConvParam("OPT-HDD_NO", "IDE-HDD0-0")
      ConvParam("ID", "HDD0")
      ConvParam("IF", "PLAN5")
      ConvParam("SO", "D130")
    End If
    ConvParam("SH", "A1")
    ConvParam("MF", "C:\VelmoraSamples\results\" & Source & Name)
    ConvParam("WJ", "WJ2")
    ConvParam("EV", "V7")
    ConvParam("LOG", "C:\VelmoraSamples\lanplan-failed.log")
    ConvParam("DM", "DELETE")
    ConvParam("DSP", "非表示")
    ConvParam("PG", Job)
    ConvParam(PRM_END,"")
    LastError = ConvStart
    Print Source & " -> " & Source & Name & ": " & LastError
    If LastError <> SUCCESS Then Failures = Failures + 1
  Next Kind
Next Medium
ExitMacro:
If Failures > 0 Then ConversionsFailed
ConvEnd
