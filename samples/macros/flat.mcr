' The sample media's CUSTMAST files, from the diskette (drive A) and from the PTOS
' hard disk (volume 0), converted to CSV, dBASE III, Lotus 1-2-3, MS-Excel 97 and
' MS-Access 2000 by the engine itself (no main program, DSP 非表示).
' tools/run-samples makes C:\VelmoraSamples the folder of the media and the results.
' A parameter either table refuses stops the macro on its line (255); so does a failed
' conversion, on the check line after the loop.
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
  For Kind = 1 To 5
    Select Case Kind
    Case 1
      Job = "PGIBTOCSV"
      Name = "custmast.csv"
    Case 2
      Job = "PGIBTODBF"
      Name = "custmast.dbf"
    Case 3
      Job = "PGIBTOWJ"
      Name = "custmast.wk1"
    Case 4
      Job = "PGIBTOEXCL"
      Name = "custmast.xls"
    Case Else
      Job = "PGIBTOACS"
      Name = "custmast.mdb"
    End Select
    ConvParam(PRM_BEGIN,"")
    If Medium = 1 Then
      Source = "fd"
      ConvParam("ID", "FDD0")
      ConvParam("IR", "80")
      ConvParam("IB", "240")
    Else
      ' PTOS volume 0 is partition 0 of hard disk 0x80.
      Source = "hd"
      ConvParam("OPT-PTOS_HDD", "使用する")
      ConvParam("OPT-HDD_NO", "IDE-HDD0-0")
      ConvParam("ID", "HDD0")
      ConvParam("IR", "120")
      ConvParam("IB", "1200")
    End If
    ConvParam("IF", "CUSTMAST")
    ConvParam("KC", "JEF(12P)")
    ConvParam("FF", "C:\VelmoraSamples\macros\" & Source & "-custmast.fld")
    ConvParam("MF", "C:\VelmoraSamples\results\" & Source & "-" & Name)
    ConvParam("WJ", "WJ2")
    ConvParam("EV", "V7")
    ConvParam("AV", "2000")
    ConvParam("TBL", "CUSTMAST")
    ' Each failed entry is a line of the engine's log (job, file, result).
    ConvParam("LOG", "C:\VelmoraSamples\flat-failed.log")
    ConvParam("DM", "DELETE")
    ConvParam("DSP", "非表示")
    ConvParam("PG", Job)
    ConvParam(PRM_END,"")
    LastError = ConvStart
    Print Source & " CUSTMAST -> " & Name & ": " & LastError
    If LastError <> SUCCESS Then Failures = Failures + 1
  Next Kind
Next Medium
ExitMacro:
' A failure ends the macro here, with this line on the runner's screen (255); the runner
' ends the engine binding itself.
If Failures > 0 Then ConversionsFailed
ConvEnd
