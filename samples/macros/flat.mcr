' The sample media's CUSTMAST files, from the diskette (drive A) and from the PTOS
' hard disk (volume 0), converted to CSV, dBASE III, Lotus 1-2-3, MS-Excel 97 and
' MS-Access 2000 by the engine itself (no main program, DSP 非表示).
' tools/run-samples makes C:\VelmoraSamples the folder of the media and the results.
' The macro ends with 255 on its last line when any conversion failed.
Dim LastError As Long
Dim Failures As Long
Dim Medium As Long
Dim Kind As Long
Dim Source As String
Dim Name As String
Dim Job As String
LastError= ConvBegin
' 271: an engine without the cell readers still converts.
If LastError <> SUCCESS And LastError <> ERR_DLL_VERSION Then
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
    Call ConvParam(PRM_BEGIN,"")
    If Medium = 1 Then
      Source = "fd"
      Call ConvParam("ID", "FDD0")
      Call ConvParam("IR", "80")
      Call ConvParam("IB", "240")
    Else
      ' PTOS volume 0 is partition 0 of hard disk 0x80.
      Source = "hd"
      Call ConvParam("OPT-PTOS_HDD", "使用する")
      Call ConvParam("OPT-HDD_NO", "IDE-HDD0-0")
      Call ConvParam("ID", "HDD0")
      Call ConvParam("IR", "120")
      Call ConvParam("IB", "1200")
    End If
    Call ConvParam("IF", "CUSTMAST")
    Call ConvParam("KC", "JEF(12P)")
    Call ConvParam("FF", "C:\VelmoraSamples\macros\" & Source & "-custmast.fld")
    Call ConvParam("MF", "C:\VelmoraSamples\results\" & Source & "-" & Name)
    Call ConvParam("WJ", "WJ2")
    Call ConvParam("EV", "V7")
    Call ConvParam("AV", "2000")
    Call ConvParam("TBL", "CUSTMAST")
    Call ConvParam("DM", "DELETE")
    Call ConvParam("DSP", "非表示")
    Call ConvParam("PG", Job)
    Call ConvParam(PRM_END,"")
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
