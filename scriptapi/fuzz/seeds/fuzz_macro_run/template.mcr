Dim LastError As Long
LastError= ConvBegin
If LastError <> SUCCESS Then GoTo ExitMacro
Call ConvParam(PRM_BEGIN,"")
Call ConvParam("PG", "PGIBTOCSV")
LastError = ConvStart
ExitMacro:
If LastError <> SUCCESS Then ConvMessage(LastError)
ConvEnd
