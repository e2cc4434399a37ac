' The sample media's CUSTMAST files, from the diskette (drive A) and from the PTOS
' hard disk (volume 0), converted to CSV, dBASE III and Lotus 1-2-3.
' tools/run-samples makes C:\VelmoraSamples the folder of the media and the results.
Dim LastError As Long
Dim Failures As Long
Dim i As Long
Dim Source As String
Dim OnDiskette As Long
Dim Name As String
Dim Job As String
LastError= ConvBegin
' 271: an engine without the cell readers still converts.
If LastError <> SUCCESS And LastError <> ERR_DLL_VERSION Then GoTo ExitMacro
For i = 1 To 6
  OnDiskette = i <= 3
  If OnDiskette Then
    Source = "fd"
  Else
    Source = "hd"
  End If
  Select Case i
  Case 1, 4
    Job = "PGIBTOCSV"
    Name = "custmast.csv"
  Case 2, 5
    Job = "PGIBTODBF"
    Name = "custmast.dbf"
  Case Else
    Job = "PGIBTOWJ"
    Name = "custmast.wk1"
  End Select
  Call ConvParam(PRM_BEGIN,"")
  If OnDiskette Then
    Call ConvParam("ID", "FDD0")
    Call ConvParam("IR", "80")
    Call ConvParam("IB", "240")
  Else
    Call ConvParam("ID", "HDD0")
    Call ConvParam("IR", "120")
    Call ConvParam("IB", "1200")
  End If
  Call ConvParam("IF", "CUSTMAST")
  Call ConvParam("KC", "JEF(12P)")
  Call ConvParam("WJ", "WJ2")
  Call ConvParam("FF", "C:\VelmoraSamples\macros\" & Source & "-custmast.fld")
  Call ConvParam("MF", "C:\VelmoraSamples\results\" & Source & "-" & Name)
  Call ConvParam("PG", Job)
  Call ConvParam(PRM_END,"")
  LastError = ConvStart
  Print Source & " CUSTMAST -> " & Name & ": " & LastError
  If LastError <> SUCCESS Then Failures = Failures + 1
Next i
ExitMacro:
ConvEnd
