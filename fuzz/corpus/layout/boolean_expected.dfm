object Form1: TForm1
  Visible = 1
end
