@a: #e53b2c;
A, B { title-color: @a; title-insets: 1 2 3 4; font-size: 1e400; alpha: -0e40; }
C { background-image: ../x; corner-radius: nan; }