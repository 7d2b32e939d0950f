object Form1: TForm1
  Caption = 'words
end
