' The sample CSV export of the diskette's CUSTMAST, shown in the main program's
' progress dialog (DSP 表示) with its end message (MSG 表示).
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
ConvParam("DSP", "表示")
ConvParam("MSG", "表示")
ConvParam("PG", "PGIBTOCSV")
ConvParam(PRM_END,"")
LastError = ConvStart
Print "fd CUSTMAST -> fd-custmast.csv: " & LastError
If LastError <> SUCCESS Then ConversionFailed
ConvEnd
