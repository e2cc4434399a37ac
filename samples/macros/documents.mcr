' The RERARID documents of the sample diskette in drive B (samples/rerarid.desc):
' REPO000001 out to MS-DOS text, Ichitaro JXW, JSW, JAW and JBW and RTF, and each of
' those files back in as a new document of the same diskette (B<kind>000001), by the
' engine itself (DSP ”ñ•\Ž¦). tools/run-samples makes C:\VelmoraSamples the folder of the
' media and the results; samples/macros/check-results --documents reads them back.
Dim LastError As Long
Dim Failures As Long
Dim Kind As Long
Dim Back As Long
Dim Name As String
Dim Job As String
Dim ExportJob As String
Dim ImportJob As String
Dim Version As String
Dim Ichitaro As Long
Dim Target As String
LastError= ConvBegin
If LastError <> SUCCESS Then
  Failures = 1
  GoTo ExitMacro
End If
For Back = 0 To 1
  For Kind = 1 To 6
    Version = ""
    Ichitaro = 0
    Select Case Kind
    Case 1
      Name = "REP.TXT"
      Target = "BTXT000001"
      ExportJob = "PGLWTOTXT"
      ImportJob = "PGTXTTOLW"
    Case 2
      Name = "REP.JXW"
      Target = "BJXW000001"
      Version = "JXW"
      Ichitaro = 1
      ExportJob = "PGLWTOJW"
      ImportJob = "PGJWTOLW"
    Case 3
      Name = "REP.JSW"
      Target = "BJSW000001"
      Version = "JSW"
      Ichitaro = 1
      ExportJob = "PGLWTOJW"
      ImportJob = "PGJWTOLW"
    Case 4
      Name = "REP.JAW"
      Target = "BJAW000001"
      Version = "JAW"
      Ichitaro = 1
      ExportJob = "PGLWTOJW"
      ImportJob = "PGJWTOLW"
    Case 5
      Name = "REP.JBW"
      Target = "BJBW000001"
      Version = "JBW"
      Ichitaro = 1
      ExportJob = "PGLWTOJW"
      ImportJob = "PGJWTOLW"
    Case Else
      Name = "REP.RTF"
      Target = "BRTF000001"
      ExportJob = "PGLWTORTF"
      ImportJob = "PGDCTOLW"
    End Select
    If Back = 0 Then
      Job = ExportJob
    Else
      Job = ImportJob
    End If
    ConvParam(PRM_BEGIN,"")
    ConvParam("BD", "FDD1")
    If Back = 0 Then
      ConvParam("BN", "REPO000001")
      ConvParam("CC", "DELETE")
    Else
      ConvParam("BN", Target)
      ConvParam("WV", "WORD6")
      ConvParam("PS", "A4")
      ConvParam("PH", "TATE")
      ConvParam("IH", "YOKO")
      ConvParam("MG", "40")
      ConvParam("PL", "30")
      ConvParam("TS", "0")
      ConvParam("LS", "0")
    End If
    If Ichitaro = 1 Then ConvParam("JV", Version)
    ConvParam("MF", "C:\VelmoraSamples\results\" & Name)
    ConvParam("LOG", "C:\VelmoraSamples\documents-failed.log")
    ConvParam("DM", "DELETE")
    ConvParam("DSP", "”ñ•\Ž¦")
    ConvParam("PG", Job)
    ConvParam(PRM_END,"")
    LastError = ConvStart
    If Back = 0 Then
      Print "REPO000001 -> " & Name & ": " & LastError
    Else
      Print Name & " -> " & Target & ": " & LastError
    End If
    If LastError <> SUCCESS Then Failures = Failures + 1
  Next Kind
Next Back
ExitMacro:
If Failures > 0 Then ConversionsFailed
ConvEnd
