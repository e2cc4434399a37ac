Do
Loop Until 0
