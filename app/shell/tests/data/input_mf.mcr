' The sample CSV export of the diskette's CUSTMAST; the input box asks for the PC file's
' name (ConvInput "MF") and the export goes to the name typed there.
Dim LastError As Long
LastError = ConvBegin
If LastError <> SUCCESS And LastError <> ERR_DLL_VERSION Then ConversionFailed
ConvParam(PRM_BEGIN,"")
ConvParam("ID", "FDD0")
ConvParam("IR", "80")
ConvParam("IB", "240")
ConvParam("IF", "CUSTMAST")
ConvParam("KC", "JEF(12P)")
ConvParam("FF", "C:\VelmoraSamples\macros\fd-custmast.fld")
ConvParam("MF", "C:\VelmoraSamples\results\fd-custmast.csv")
ConvParam("DM", "DELETE")
ConvParam("PG", "PGIBTOCSV")
ConvParam(PRM_END,"")
LastError = ConvInput("MF")
Print "input MF: " & LastError
If LastError <> 1 Then ConversionFailed
LastError = ConvStart
Print "fd CUSTMAST -> typed name: " & LastError
If LastError <> SUCCESS Then ConversionFailed
ConvEnd
